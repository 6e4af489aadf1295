#pragma once
// What the device is and what was read from it, as one value: the open
// adapter and its link, the identity, the flags of the running operation,
// the settings block with its layout and the profile loaded for the device.
// The window holds one and shows it; the link and the settings loops work
// on it, so a test or a benchmark runs them on a session of its own.
// No widgets here: flags that only steer the window stay in the window.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "device/DeviceKind.h"
#include "device/HidApi.h"
#include "device/Identification.h"
#include "params/ProfileRecords.h"

struct DeviceSession {
  DeviceSession() = default;
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  // The device kind or channel-module mode chosen in the device-kind menu.
  // The menu's check marks only show it; nothing reads them back.
  KindEntry DeviceMode = KindEntry::ESCSpeedController1;

  // Adapter and link
  std::unique_ptr<HidDevice> DeviceHandle;  // the open adapter; empty = none
  std::string AdapterPath;                  // chosen adapter; empty when none
  QString AdapterProduct;
  int InReportLength = 0;
  int OutReportLength = 0;
  uint8_t DeviceHead = 0xA5;
  uint8_t DeviceTail = 0x5A;
  bool LinkOpen = true;
  int CloseSent = 0;
  bool ChannelScan = false;
  uint8_t ChannelPresent[8] = {};  // filled by the answer to the channel poll

  // Device identity (texts of the identification reply, UTF-8)
  QString ControllerName;
  QString HardwareVersion;
  QString FirmwareVersion;
  QString DisplayVersion;
  uint8_t StatusBlock[16] = {};
  uint8_t IdBlock[16] = {};
  // The identity texts as the device sent them, for binding to queries.
  QByteArray ControllerNameBytes, HardwareVersionBytes;
  // The bytes to bind: as sent when the text was decoded from them, else the
  // text as UTF-8.
  QByteArray ControllerBytes() const;
  QByteArray HardwareBytes() const;

  // Connection and operation flags
  bool DeviceIdentified = false;
  bool Connecting = false;
  bool InitialRead = false;
  bool Upgrading = false;
  bool KindChanged = false;
  bool SettingsValid = false;
  int ReadAttempts = 0;
  // An operation holds the device; clearing it cancels a running transfer.
  bool Busy = false;
  // Counts the resets of the device state: a handler that waited compares
  // it with the value it started with.
  uint64_t DeviceEpoch = 0;

  // Settings block and its layout
  uint8_t SettingsBlock[32768] = {};
  BlockLayout Layout;

  // Device profile. The profile worker sets ProfileLoaded (release) once
  // the profile is written; the main thread reads it with acquire.
  std::atomic<bool> ProfileLoaded{false};
  ::Profile Profile;
};
