#pragma once
// The main window. One class owns all state that more than one subsystem
// touches; its methods are defined in the folder of their subsystem:
//   src/app     life cycle, navigation, menus, texts, messages, dialogs
//   src/device  adapter, frames, block transfer, poll, settings, upgrade
//   src/params  profile, pages, mapping, item handlers, curve editors
//   src/tools   export/import, print, recorder, calculators, updates
// Keep declarations inside the section of their subsystem.
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/HidApi.h"
#include "params/ProfileRecords.h"

class Clock;
class IniFile;
class Prompts;
class DeviceWatcher;
class TfrmProgress;
class TfrmInfo;
class TfrmHid;
class MyThread;

// What the window runs against: the program hands it the real backends and
// the executable's folder; tests hand it the simulated device and a
// temporary folder.
struct WindowEnv {
  QString dataDir;                   // folder holding lang.ini, databases, help/
  HidApi* hid = nullptr;             // not owned
  DeviceWatcher* watcher = nullptr;  // not owned; may be null
  Clock* clock = nullptr;            // not owned; null = the app clock
  Prompts* prompts = nullptr;        // not owned; null = real dialogs
};

class TfrmInterface : public QMainWindow {
  Q_OBJECT

public:
  explicit TfrmInterface(const WindowEnv& env, QWidget* parent = nullptr);
  ~TfrmInterface() override;

  // ===================== shared fields =====================
  WindowEnv Env;

  // Adapter and link
  std::unique_ptr<HidDevice> DeviceHandle;
  std::unique_ptr<std::vector<HidDeviceInfo>> DeviceList;  // null until the first activation
  bool NotifyRegistered = false;
  uint8_t DeviceHead = 0xA5;
  uint8_t DeviceTail = 0x5A;
  int InReportLength = 0;
  int OutReportLength = 0;
  bool LinkOpen = true;
  int CloseSent = 0;
  bool ChannelScan = false;
  uint8_t ChannelPresent[8] = {};

  // Device identity (texts as the device sent them, Latin-1)
  QString ControllerName;
  QString HardwareVersion;
  QString FirmwareVersion;
  QString DisplayVersion;
  uint8_t StatusBlock[16] = {};
  uint8_t IdBlock[16] = {};

  // Connection and operation flags
  bool DeviceIdentified = false;
  bool Connecting = false;
  bool InitialRead = false;
  bool Upgrading = false;
  bool KindChanged = false;
  bool SettingsValid = false;
  int ReadAttempts = 0;
  bool Busy = false;
  std::atomic<bool> ProfileLoaded{false};
  bool VersionSwitching = false;
  bool CaptureMode = false;
  int UpgradeChoice = 0;
  QString MessageKey;
  bool AutoUpdate = true;

  // Settings block and its layout
  uint8_t SettingsBlock[32768] = {};
  int BlockWriteStart = 0;
  int BlockWriteLength = 0;
  int BlockValues = 0;
  int BlockCount = 0;
  int BlockMax = 0;
  int BlockDefault = 0;

  // Device profile
  int TabCount = 0;
  int ItemCount = 0;
  int AddonIndex = 0;
  int AddonMode = 0;
  bool SiteEnabled = false;
  QString SiteCValue, SiteEValue, SiteCHelp, SiteEHelp, SiteLink;
  TAB TabDefs[kMaxTabs];
  ITEM ItemDefs[kMaxItems];

  // Files, versions and lists
  std::unique_ptr<IniFile> LangIni;
  QString DatabaseFile;
  QString DatabaseVersion;
  QString SoftwareVersion;
  QStringList ASuffixVersions;

  // Dialogs and worker kept by the window
  TfrmProgress* ProgressForm = nullptr;
  MyThread* ProfileThread = nullptr;

  // Recorder statistics
  int RpmAvg = 0, RpmMax = 0, RpmMin = 0;
  float VoltageAvg = 0, VoltageMax = 0, VoltageMin = 0;
  float CurrentAvg = 0, CurrentMax = 0, CurrentMin = 0;

  // Governor calculator state
  int MaxErpmK = 0;
  int MotorPoles = 0;
  float GearRatio = 0;
  int MaxHeadRpm = 0;

  // ===================== src/app =====================

  // ===================== src/device =====================

  // ===================== src/params =====================

  // ===================== src/tools =====================
};

// The one main window of the run (read by the profile worker).
extern TfrmInterface* frmInterface;
