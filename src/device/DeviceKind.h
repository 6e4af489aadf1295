#pragma once
// The device-kind menu as data: what each entry does to the frame bytes,
// the page list, the ESC-only controls and the timer, and the link mode the
// channel module is told before it is identified. No widgets.
#include <cstdint>

#include "device/Frames.h"

enum class KindEntry {
  ESCSpeedController1,
  MotorChecker1,
  LCDProgramCard1,
  VORTELIN1,
  VORTELIN2,
  VORTELIN3,
  VORTELIN4,
  VORTELIN5,
};

struct KindChoice {
  uint8_t head = 0xA5;
  bool stopsWhenHeadIsSame = false;  // only the three single-device kinds
  int listBoxEntry = 0;
  bool escControls = false;  // GroupBox2, btnConnect, export/import/print
  bool switchesTimerOn = true;
  bool resetsChannelChecks = false;   // the three multi-channel modes
  bool settingsModeControls = false;  // the parameter-setting mode
};

KindChoice KindChoiceOf(KindEntry entry);

// The tail byte is the head with its nibbles swapped.
constexpr uint8_t TailOf(uint8_t head) {
  return static_cast<uint8_t>((head << 4) | (head >> 4));
}

// The menu's choice is held as one KindEntry; what the rest of the program
// asks about the channel module is derived from it here, never read back
// from the menu.
bool IsChannelModuleMode(KindEntry entry);
// UART->ESC, CAN or CAN->ESC: the module addresses one of its eight
// channels, scanned and chosen on the multi-channel page.
bool IsMultiChannelMode(KindEntry entry);
// The module's parameter-setting mode: the channel page, and no timer.
bool IsModuleSettingsMode(KindEntry entry);

// The kind bytes after the adapter state was reset. The channel module's
// pass-through modes address the module with 0xA6, which a reset returns to
// the module's own 0xA8; the motor checker uses 0xA6 as its own kind and
// keeps it, or it could never be reached again.
uint8_t HeadAfterReset(uint8_t head, bool channelModuleModeChosen);

// Argument of the link-mode command (frames::LinkMode) told to the channel
// module before it is identified; 0 for kinds that are told nothing.
uint8_t LinkModeOf(KindEntry entry);
