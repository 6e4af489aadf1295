/*
 * Derives everything the device-kind menu controls from one KindEntry: frame head, page-list
 * entry, control flags, and the link-mode argument told to the channel module.
 */
#include "device/DeviceKind.h"

KindChoice KindChoiceOf(KindEntry entry) {
  KindChoice c;
  // Single-device kinds use their own head and stop when the head is unchanged; all five VORTELIN
  // entries address the module as 0xA8 on list entry 2.
  switch (entry) {
    case KindEntry::ESCSpeedController1:
      c.head = 0xA5;
      c.stopsWhenHeadIsSame = true;
      c.listBoxEntry = 0;
      c.escControls = true;
      break;
    case KindEntry::MotorChecker1:
      c.head = 0xA6;
      c.stopsWhenHeadIsSame = true;
      c.listBoxEntry = 1;
      break;
    case KindEntry::LCDProgramCard1:
      c.head = 0xC3;
      c.stopsWhenHeadIsSame = true;
      c.listBoxEntry = 1;
      break;
    case KindEntry::VORTELIN1:
    case KindEntry::VORTELIN2:
    case KindEntry::VORTELIN3:
    case KindEntry::VORTELIN4:
    case KindEntry::VORTELIN5:
      c.head = 0xA8;
      c.listBoxEntry = 2;
      break;
  }
  // These follow from the entry alone, so they are set after the switch for every case.
  c.resetsChannelChecks = IsMultiChannelMode(entry);
  c.switchesTimerOn = !IsModuleSettingsMode(entry);
  c.settingsModeControls = IsModuleSettingsMode(entry);
  return c;
}

bool IsChannelModuleMode(KindEntry entry) {
  return entry != KindEntry::ESCSpeedController1 && entry != KindEntry::MotorChecker1 &&
         entry != KindEntry::LCDProgramCard1;
}

bool IsMultiChannelMode(KindEntry entry) {
  return entry == KindEntry::VORTELIN2 || entry == KindEntry::VORTELIN3 || entry == KindEntry::VORTELIN4;
}

bool IsModuleSettingsMode(KindEntry entry) {
  return entry == KindEntry::VORTELIN5;
}

uint8_t HeadAfterReset(uint8_t head, bool channelModuleModeChosen) {
  // Example: 0xA6 with a channel-module mode chosen becomes 0xA8; 0xA6 without one, or any other
  // head, is returned unchanged.
  return head == 0xA6 && channelModuleModeChosen ? 0xA8 : head;
}

uint8_t LinkModeOf(KindEntry entry) {
  switch (entry) {
    case KindEntry::VORTELIN1:
      return frames::LinkModePlain;
    case KindEntry::VORTELIN2:
    case KindEntry::VORTELIN3:
    case KindEntry::VORTELIN4:
      return frames::LinkModeOther;
    case KindEntry::VORTELIN5:
      return frames::LinkModeSettings;
    default:
      // The ESC, the motor checker and the LCD card are told no link mode.
      return 0;
  }
}
