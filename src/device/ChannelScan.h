#pragma once
// The multi-channel modes of the channel module as data: which frame bytes
// address the module and the device behind a chosen channel, which channel
// a finished scan chooses, and the upgrade summary. No widgets.
#include <QString>
#include <cstdint>
#include <functional>

#include "device/Frames.h"

enum class ScanMode { UartEsc, Can, CanEsc };

// The module while channels are scanned or chosen: 0xA8 in UART->ESC, 0xA6
// in the two CAN modes.
frames::DeviceKind ModuleKindOf(ScanMode mode);
// The device behind a chosen channel: 0xA6 in CAN, 0xA5 otherwise.
frames::DeviceKind ChannelDeviceKindOf(ScanMode mode);

// The lowest present channel (1 .. 8); 0 when none is present.
int FirstPresentChannel(const uint8_t present[8]);

// A lang.ini text of section common under a literal key, with its default.
using CommonText = std::function<QString(const QString& key, const QString& def)>;

// The summary of a multi-channel upgrade in the chosen language: the
// "nothing updated" text when no channel succeeded, else the counts of
// updated and failed channels between their texts.
QString ChannelUpgradeSummary(int succeeded, int failed, bool chinese, const CommonText& text);
