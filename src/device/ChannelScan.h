#pragma once
// The multi-channel modes of the channel module as data: which frame bytes
// address the module and the device behind a chosen channel, which channel
// a finished scan chooses, and the upgrade summary. No widgets.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "device/DeviceKind.h"
#include "device/Frames.h"

enum class ScanMode { UartEsc, Can, CanEsc };

// The scan mode of the device-kind menu's choice: VORTELIN2 UART->ESC,
// VORTELIN3 CAN, VORTELIN4 CAN->ESC. An entry that is no multi-channel mode
// scans as UART->ESC, with the module's own bytes.
ScanMode ScanModeOf(KindEntry entry);

// The sub-argument of the "other" link mode that tells the module which of
// the multi-channel modes it runs in.
uint8_t LinkModeSubOf(ScanMode mode);

// The module while channels are scanned or chosen: 0xA8 in UART->ESC, 0xA6
// in the two CAN modes.
frames::DeviceKind ModuleKindOf(ScanMode mode);
// The device behind a chosen channel: 0xA6 in CAN, 0xA5 otherwise.
frames::DeviceKind ChannelDeviceKindOf(ScanMode mode);

// The lowest present channel (1 .. 8); 0 when none is present.
int FirstPresentChannel(const uint8_t present[8]);

// A lang.ini text of section common under a literal key, with its default.
using CommonText = std::function<QString(const QString& key, const QString& def)>;

// Why a checked channel was not upgraded.
enum class ChannelSkip {
  NotSelected,  // the module never accepted the select
  NoAnswer,     // nothing identified itself behind the channel
  OtherDevice,  // another controller or hardware than the chosen firmware's
  NotReached,   // the upgrade stopped before it (the adapter lost, a reset)
};
struct SkippedChannel {
  QString caption;  // the channel's check box
  ChannelSkip reason = ChannelSkip::NotSelected;
  QString device;  // OtherDevice: controller and hardware found
};

// The summary of a multi-channel upgrade in the chosen language: the
// "nothing updated" text when no channel succeeded, else the counts of
// updated and failed channels between their texts; then the skipped
// channels with their reasons. The texts' edge blanks do not matter: the
// lang.ini reader trims them, so the words are separated here.
QString ChannelUpgradeSummary(int succeeded, int failed, bool chinese, const CommonText& text,
                              const std::vector<SkippedChannel>& skipped = {});

// The log line while a channel of the multi-channel upgrade is worked on
// (after the channel's caption and ": ").
QString ChannelWorkingText(bool chinese, const CommonText& text);

// The log line when the device behind the chosen channel stopped answering
// and the module is addressed again.
QString ChannelNoAnswerText(bool chinese, const CommonText& text);
