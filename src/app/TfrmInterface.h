#pragma once
// The main window. What the device is and what was read from it is its
// DeviceSession (Session); the window owns the rest of the state that more
// than one subsystem touches. Its methods are defined in the folder of their
// subsystem:
//   src/app     life cycle, navigation, menus, texts, messages, dialogs
//   src/device  adapter, frames, block transfer, poll, settings, upgrade
//   src/params  profile, pages, mapping, item handlers, curve editors
//   src/tools   export/import, print, recorder, calculators, updates
// Keep declarations inside the section of their subsystem, its private
// part after its public one.
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/IniFile.h"
#include "app/PictureFile.h"
#include "app/RegularFile.h"
#include "device/DeviceKind.h"
#include "device/DeviceSession.h"
#include "device/HidApi.h"
#include "params/ItemWidgetRegistry.h"
#include "params/ProfileRecords.h"

class Clock;
struct PlannedItem;
struct PlannedModeSelector;
struct PlannedPage;
class HandlerScope;
class OperationGuard;
class ChannelPage;
class IniFile;
class IniLookupLog;
class Prompts;
class DeviceWatcher;
class TfrmProgress;
class TfrmInfo;
class TfrmHid;
class Link;
class BlockTransfer;
class TransferUi;
class MyThread;
class SettingsOps;
class TfrmInput;
class UpdateFlow;
struct ExportSnapshot;
struct ComboArgs;
class Lamp;
class NavListBox;
class NavItem;
class CalloutPanel;
class RecorderPage;
class SpeedCalcPage;
class GovernorPage;
class TfrmGraph;
class TfrmGraph2;
class QImage;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTextBrowser;
class QTimer;

// What the window runs against: the program hands it the real backends and
// the executable's folder; tests hand it the simulated device and a
// temporary folder.
struct WindowEnv {
  QString dataDir;                   // folder holding lang.ini, databases, help/
  QString shippedDir;                // the shipped data dataDir was seeded from; may be empty
  HidApi* hid = nullptr;             // not owned
  DeviceWatcher* watcher = nullptr;  // not owned; may be null
  Clock* clock = nullptr;            // not owned; null = the app clock
  Prompts* prompts = nullptr;        // not owned; null = real dialogs
  // Not owned; null in the program. Tests record every lang.ini lookup.
  IniLookupLog* langLookups = nullptr;
};

class TfrmInterface : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfrmInterface(const WindowEnv& env, QWidget* parent = nullptr);
  ~TfrmInterface() override;

  // ===================== shared fields =====================
  WindowEnv Env;

  // The device, its link, identity, flags, settings block and profile.
  DeviceSession Session;

  // Adapter list
  std::unique_ptr<std::vector<HidDeviceInfo>> DeviceList;  // null until the first activation
  bool NotifyRegistered = false;

  // Window state. VersionSwitching: the version menu is swapping profiles;
  // CaptureMode: a curve editor is drawn to an image, so it shows no message.
  bool VersionSwitching = false;
  bool CaptureMode = false;
  int UpgradeChoice = 0;
  QString MessageKey;
  bool AutoUpdate = true;

  // Files, versions and lists
  std::unique_ptr<IniFile> LangIni;
  QString DatabaseFile;
  QString DatabaseVersion;
  QString SoftwareVersion;
  QStringList ASuffixVersions;

  // Dialogs and worker kept by the window
  TfrmProgress* ProgressForm = nullptr;
  MyThread* ProfileThread = nullptr;

  // ===================== src/app =====================
  // Window life cycle (TfrmInterface.cpp, TfrmInterface_life.cpp)
  void FormCreate();
  void FormActivate();
  void FormDestroy();
  void Exit1Click();
  // Navigation and menus (TfrmInterface_nav.cpp)
  void ListBoxItemClick(QObject* sender);
  void VersionClick(QObject* sender);
  void StyleClick();
  void test1Click();
  // Texts and options of lang.ini (TfrmInterface_lang.cpp)
  QString LangKey(const QString& base) const;
  void LoadImageFile(QLabel* image, const QString& name);
  void ApplyLanguage();
  // The stored speed-calculator field n (1..19): the page's box once the
  // page is built, else the value lang.ini gave, kept until then.
  QString CalcFieldValue(int n);
  // Messages and small dialogs (TfrmInterface_messages.cpp)
  void ReportMessage(const QString& text, int mode);
  // Puts line at the top of a message log, newest first, and scrolls there.
  static void PrependLogLine(QPlainTextEdit* log, const QString& line);
  // Frees the progress dialog of the previous operation and shows a new one
  // labelled with the "Process" text, maximum as given, value 0.
  TfrmProgress* OpenProgress(int maximum);
  void About1Click();
  // Help panel (TfrmInterface_help.cpp)
  void ShowHelp(int code);
  void Help2Click();
  // Hands address to the desktop's browser; when nothing opens it, says so
  // with noBrowser (the window's words before the address) and gives false.
  bool OpenInBrowser(const QUrl& address, const QString& noBrowser);
  // The help folder: pages, pictures and text files of the help column.
  QString HelpFolder() const;
  // Every question to the user goes through this (Env.prompts or real dialogs;
  // after a close by a signal, the log, which answers every question no).
  Prompts& Prompter() const;
  // A device operation or a nested wait is running: closing must wait.
  bool OperationRunning() const;
  // Closes the window when a close was deferred and nothing runs any more.
  void FinishDeferredClose();
  bool ClosePending = false;
  // The termination signal (SIGTERM, SIGINT, SIGHUP) that closes the window;
  // 0 for a close by the user. A close by a signal must end the program:
  // what the teardown has to say then goes to the log, never to a dialog.
  int ClosingSignal = 0;
  // Tells the user, once, that lang.ini could not be used and stays as it is.
  void ReportUnusableLangIni();
  // Writes the user's choices into lang.ini and saves it; a failure is told
  // (logged only on a close by a signal).
  void SaveLangIni();
  // Tells the user that lang.ini was removed while the program ran and the
  // settings were not saved.
  void ReportLangIniRemoved();
  // Reads the installed versions at start-up; a version file that does not
  // read is replaced by the shipped one and told once the language is known.
  void ReadLocalVersions();
  void ReportVersionFileProblem();
  struct VersionFileFault {
    QString why;  // empty when the version file read
    // Set when the file was refused: the report says why in its language.
    FileProblem whyFile;
    QString backup;  // where the unreadable file is kept, once replaced
    bool restored = false;
    // Why the shipped one did not take its place, worded by the report in
    // its language: there is none, a file was refused (restoreRefused names
    // it, or is empty for the user's own), a save failed, or the shipped
    // file did not read either (restoreError).
    bool noShippedCopy = false;
    QString restoreRefused;
    FileProblem restoreFile;
    SaveProblem restoreSave;
    QString restoreError;
  } VersionFault;

  TfrmInfo* InfoForm = nullptr;

  // Window regions
  QWidget* ControlsScene = nullptr;
  QFrame* Panel1 = nullptr;
  NavListBox* ListBox1 = nullptr;
  NavListBox* ListBox2 = nullptr;  // hidden holder of navigation items
  NavItem *ListBoxItem1 = nullptr, *ListBoxItem2 = nullptr, *ListBoxItem3 = nullptr, *ListBoxItem4 = nullptr,
          *ListBoxItem5 = nullptr, *ListBoxItem6 = nullptr, *ListBoxItem7 = nullptr, *ListBoxItem8 = nullptr,
          *ListBoxItem9 = nullptr, *ListBoxItem10 = nullptr, *ListBoxItem11 = nullptr;
  QLabel *tabImage1 = nullptr, *tabImage2 = nullptr, *tabImage3 = nullptr, *tabImage4 = nullptr,
         *tabImage5 = nullptr, *tabImage6 = nullptr, *tabImage7 = nullptr, *tabImage8 = nullptr,
         *tabImage9 = nullptr, *tabImage10 = nullptr, *tabImage11 = nullptr;
  QLabel *tabLabel1 = nullptr, *tabLabel2 = nullptr, *tabLabel3 = nullptr, *tabLabel4 = nullptr,
         *tabLabel5 = nullptr, *tabLabel6 = nullptr, *tabLabel7 = nullptr, *tabLabel8 = nullptr,
         *tabLabel9 = nullptr, *tabLabel10 = nullptr, *tabLabel11 = nullptr;
  // Panel3 sizes every child widget to fill it: a page made with parent
  // Panel3 is "aligned to fill" without further work.
  QWidget* Panel3 = nullptr;
  QWidget *tabLayout1 = nullptr, *tabLayout2 = nullptr, *tabLayout3 = nullptr, *tabLayout4 = nullptr,
          *tabLayout5 = nullptr, *tabLayout6 = nullptr, *tabLayout7 = nullptr, *tabLayout8 = nullptr,
          *tabLayout12 = nullptr, *tabLayout13 = nullptr;
  // The tool pages are built when first needed (shown, printed, or fed by
  // the device), so the start builds only what the first screen shows;
  // null until then. Recorder(), SpeedCalc() and Governor() build them.
  RecorderPage* tabLayout9 = nullptr;
  SpeedCalcPage* tabLayout10 = nullptr;
  GovernorPage* tabLayout11 = nullptr;
  RecorderPage* Recorder();
  SpeedCalcPage* SpeedCalc();
  GovernorPage* Governor();
  QLabel* imgLogo = nullptr;
  QFrame* Panel4 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  Lamp* Circle1 = nullptr;  // connection lamp
  Lamp* Circle2 = nullptr;  // work lamp
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* btnConnect = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QPushButton* btnUpdate = nullptr;
  QPushButton* btnDefault = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label8 = nullptr;  // progress text of the window (hidden)
  QFrame* Panel6 = nullptr;  // help column
  CalloutPanel* Panel2 = nullptr;
  QTextBrowser* web = nullptr;  // HTML help; kept at left 800 while unused
  QListWidget* DevListBox = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* ttMyThread = nullptr;

  // Firmware page (tabLayout8)
  QLabel *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr;
  QLineEdit *eController = nullptr, *eHardware = nullptr, *eFirmware = nullptr;
  QComboBox* cbFirmware = nullptr;
  QPushButton* btnUpgrade = nullptr;
  QLabel* lVersion = nullptr;
  QPlainTextEdit* eMessage = nullptr;
  // Multi-channel page (tabLayout12)
  QLabel *lbLabel3 = nullptr, *lbLabel4 = nullptr, *lbLabel5 = nullptr, *lbLabel6 = nullptr,
         *lbLabel7 = nullptr;
  QLineEdit *tbController = nullptr, *tbHardware = nullptr, *tbFirmware = nullptr;
  QComboBox* scbFirmware = nullptr;
  QPushButton* btnUpgrade2 = nullptr;
  QLabel* lbVersion = nullptr;
  QPushButton* btnScan = nullptr;
  QGroupBox* gbChannel = nullptr;
  QCheckBox *cbChannel1 = nullptr, *cbChannel2 = nullptr, *cbChannel3 = nullptr, *cbChannel4 = nullptr,
            *cbChannel5 = nullptr, *cbChannel6 = nullptr, *cbChannel7 = nullptr, *cbChannel8 = nullptr;
  QPlainTextEdit* vgmMessage = nullptr;
  // The channel page (tabLayout13), which owns its widgets.
  ChannelPage* Channel = nullptr;
  // Main menu
  QMenuBar* MainMenu1 = nullptr;
  QMenu* File1 = nullptr;
  QAction *English1 = nullptr, *Chinese1 = nullptr, *N1 = nullptr, *Export1 = nullptr, *Import1 = nullptr,
          *Print1 = nullptr, *N2 = nullptr, *Exit1 = nullptr;
  QMenu* Style1 = nullptr;
  QAction *Default1 = nullptr, *Modern1 = nullptr, *Vista1 = nullptr, *AIR1 = nullptr, *Blend1 = nullptr,
          *Extreme1 = nullptr;
  QMenu* Device1 = nullptr;
  QAction *ESCSpeedController1 = nullptr, *MotorChecker1 = nullptr, *LCDProgramCard1 = nullptr,
          *VORTELIN1 = nullptr, *VORTELIN2 = nullptr, *VORTELIN3 = nullptr, *VORTELIN4 = nullptr,
          *VORTELIN5 = nullptr;
  QMenu* Version1 = nullptr;  // Demo1, N3, then one entry per profile section
  QAction *Demo1 = nullptr, *N3 = nullptr;
  QMenu* Help1 = nullptr;
  QAction *Help2 = nullptr, *Update1 = nullptr, *DBUpdate = nullptr, *History1 = nullptr, *About1 = nullptr,
          *test1 = nullptr;
  QActionGroup* LanguageGroup = nullptr;    // English1, Chinese1
  QActionGroup* DeviceKindGroup = nullptr;  // the eight device-kind entries
  QActionGroup* VersionGroup = nullptr;     // device entries of Version1

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What Prompter() hands out once a signal closes the window.
  mutable std::unique_ptr<Prompts> signalPrompts_;
  void BuildWindow();
  void BuildMenus();
  QWidget* BuildFirmwarePage();
  QWidget* BuildMultiChannelPage();
  // The lang.ini texts of the named controls under root: the whole window in
  // the language pass, a tool page on its own when it is built later.
  void ApplyControlTexts(QObject* root);
  // The lang.ini values of the speed calculator's fields, held until its
  // page is built (and saved as they are if it never is).
  QString calcFields_[19];
  bool calcFieldsRead_ = false;
  void AppendDeviceEntries(const QStringList& sections);
  bool activatedOnce_ = false;
  bool shownOnce_ = false;
  // Shown, and the first activation waits for the first paint (the
  // window's first expose) or kFirstActivationLatestMs, whichever is first.
  bool firstActivationPending_ = false;
  static constexpr int kFirstActivationLatestMs = 500;
  void RunFirstActivation();
  bool destroyDone_ = false;
  QTimer* closeRetry_ = nullptr;
  // lang.ini, opened before the window is built so that the logo it names
  // is decoded on another thread meanwhile.
  void OpenLangIni();
  PictureAhead logoAhead_;

 public:
  // ===================== src/device =====================
  // USB adapter access (TfrmInterface_adapter.cpp)
  void HidCtlDeviceRemove();
  bool HidCtlEnumerate();
  void HidConnect();
  void ReopenAdapter();
  void ResetDeviceState();
  void WaitMs(unsigned ms);
  // Handlers that wait on the device and are on the stack (HandlerScope);
  // the count of resets that cancel them is Session.DeviceEpoch.
  int HandlerDepth = 0;
  // Cancels the running device operation: Busy cleared (the transfer ends
  // at its next check) and every waiting handler sees itself interrupted.
  void InterruptDeviceOperation();
  // Device-change notifications: only the accepted adapters and the open
  // adapter's own removal reach the two handlers above.
  void DeviceArrived(const QString& path);
  void DeviceRemoved(const QString& path);
  static bool IsAcceptedAdapter(const HidDeviceInfo& info);
  // The adapter's line in DevListBox.
  static QString AdapterLine(const HidDeviceInfo& info);
  static constexpr int kAdapterSlots = 12;
  std::string AdapterPaths[kAdapterSlots];
  QString AdapterProducts[kAdapterSlots];
  int AdapterInLengths[kAdapterSlots] = {};
  int AdapterOutLengths[kAdapterSlots] = {};
  TfrmHid* HidForm = nullptr;
  // Set while the chooser asks: arrivals and removals then change its lines
  // instead of starting another pass over the adapters.
  bool ChooserOpen = false;
  // Enumerates into the slots and DevListBox; the number listed.
  int ListAdapters();
  // Asks which listed adapter to take; its path, empty when it has gone.
  std::string ChooseAdapter();
  // Frame layer and block transfer (TfrmInterface_link.cpp): thin forwards
  // to the link over the session.
  Link& WindowLink();
  BlockTransfer& Transfer();
  bool SendCommand(uint8_t code);
  bool SendCommandArg(uint8_t code, uint8_t argument);
  int WaitAck(uint8_t code);
  bool SendBlock(uint8_t code, const uint8_t* block, unsigned postDelayMs, int length);
  bool ReceiveBlock(uint8_t code, uint8_t* out, bool waitFirst);
  // A read fault lost the adapter: full reset and a new arrival pass.
  void LinkReadFault();
  // Closes the open adapter and restarts the HID library.
  void CloseAdapter();
  // Back to "no adapter": the identity, pages, scan and channel marks
  // cleared (an enumeration that found none, or a read fault).
  void FullDeviceReset(bool fromReadFault);
  Clock& PollClockForUi() const;
  void Timer1Timer();
  void RegisterDevice();
  void HidCtlDeviceArrival();
  void ESCSpeedController1Click();
  void MotorChecker1Click();
  void LCDProgramCard1Click();
  void VORTELIN1Click();
  void VORTELIN2Click();
  void VORTELIN3Click();
  void VORTELIN4Click();
  void VORTELIN5Click();
  void SelectDatabase();
  // Channel scan and multi-channel upgrade (TfrmInterface_scan.cpp)
  void btnScanClick();
  // The running scan's operation: it holds the device from the scan's
  // start to its stop; null while no scan runs.
  std::unique_ptr<OperationGuard> ScanOperation;
  void EnableScanControls(bool value);
  void ResetChannelChecks();
  void btnUpgrade2Click();
  // The firmware upgrade of the selected channel's device, with the
  // channel's caption (UpgradeChannelFirmware); tests may put their own in
  // ChannelUpgradeHook.
  bool RunChannelUpgrade(const QString& label);
  std::function<bool(const QString& label)> ChannelUpgradeHook;
  // Channel page (TfrmInterface_channel.cpp)
  uint8_t ChannelKeep[4] = {};  // registers 1 and 2 of the last good read
  uint8_t ChannelRotation = 0;  // register 3's low byte as read
  bool SendChannelRequest(int length, const uint8_t* request);
  bool ReadChannelReply(uint8_t* buffer, int timeoutMs);
  void LogChannelMessage(const QString& text);
  void btnReadClick();
  void btnWriteClick();
  // Connection poll and identification (TfrmInterface_poll.cpp)
  void PollDevice();
  // mode 1 identifies for the poll; mode 0 demands the stored device.
  // Returns "" or the error text.
  QString ReadDeviceInfo(int mode);
  void btnConnectClick();
  // Switches the link over (what Connect does): off lamps it dark and sends
  // nothing; on clears the identity, so the next poll identifies the device.
  // Either way a running operation ends without success.
  void ToggleLink();
  // Lets an earlier profile load end, then starts MyThread on the identity.
  void StartProfileLoad();
  // Serves events until the profile worker has handed over.
  void WaitForProfile();
  // Frees the progress dialog of the running operation.
  void FreeProgress();
  // Fills the list of upgradable firmware versions for the device.
  void FillFirmwareList();
  // Parameter database and firmware list (TfrmInterface_database.cpp,
  // TfrmInterface_firmware.cpp)
  void ShowFirmwareText(const QString& prepared);
  void ShowFirmwarePage(NavItem* item);
  // Device-kind menu (TfrmInterface_kind.cpp): what the eight handlers do.
  void ChooseDeviceKind(KindEntry entry);
  // The device-kind menu's entry of a choice.
  QAction* DeviceModeAction(KindEntry entry) const;
  // Sets the menu's check marks from Session.DeviceMode.
  void ShowDeviceMode();
  // The entry whose layout the window shows.
  KindEntry LayoutKind = KindEntry::ESCSpeedController1;
  // Settings read, write and factory default (TfrmInterface_settings.cpp)
  QString ReadSettings();
  QString WriteSettings();
  void btnUpdateClick();
  void btnDefaultClick();
  // The settings loops over this window's link, lamp and progress dialog.
  SettingsOps MakeSettingsOps();
  // The lang.ini text of a result key; the key itself when missing.
  QString ResultText(const char* key) const;
  // Firmware package and device upgrade (TfrmInterface_upgrade.cpp).
  // Installs version (as stored in bootloader_version) on the connected
  // device; channelLabel is "0" for the single device, else the caption of
  // the channel. Returns "" or the error text.
  QString UpgradeFirmware(const QString& version, const QString& channelLabel);
  void btnUpgradeClick();
  // Upgrade flows: the chosen entry of cbFirmware, or of scbFirmware for
  // the device behind the channel module's current channel. True when the
  // chosen (or interim) version was installed.
  bool UpgradeSelectedFirmware();
  bool UpgradeChannelFirmware(const QString& channelLabel);
  // Retries of a failed LCD program box upgrade (at most three).
  int UpgradeRetries = 0;
  // The steps both flows share; channel picks the multi-channel widgets.
  bool RunUpgradeFlow(bool channel, const QString& label);

 private:
  // Frame layer (TfrmInterface_link.cpp): the link over the session and the
  // block transfer with its progress, made on first use by WindowLink()
  // and Transfer().
  std::shared_ptr<Link> link_;
  std::shared_ptr<BlockTransfer> transfer_;
  std::shared_ptr<TransferUi> transferUi_;

  // Connection poll (TfrmInterface_poll.cpp). What the poll has changed so
  // far, for EndPoll to undo whichever step ended it.
  struct PollRun {
    bool done = false;          // the device was identified and its pages shown
    bool timerStopped = false;  // the poll timer was stopped and not yet restarted
    bool backToModule = false;  // a silent channel gave way to the channel module
  };
  // The keep-alive rounds; true when the device answered. A device that
  // stays silent is dropped (DropSilentDevice).
  bool HandshakeDevice(const OperationGuard& op, PollRun& run);
  void DropSilentDevice(PollRun& run);
  // Identifies a newly answering device and shows its pages; true when it
  // got that far. The poll holds the device from here on.
  bool IdentifyPolledDevice(OperationGuard& op, PollRun& run);
  // The first settings read of a newly identified device, then its pages;
  // true when the pages were shown (or the reads were given up on).
  bool ReadPolledSettings(const OperationGuard& op);
  // What every poll does last, however it ended; the poll's operation ends
  // there.
  void EndPoll(OperationGuard& op, const PollRun& run);
  // No device answers: its widgets off, its logs emptied, the first page shown.
  void ShowNoDevice();

  // Upgrade flows (TfrmInterface_upgrade.cpp). One run of RunUpgradeFlow:
  // the flow's widgets and what its rounds hand on to each other.
  struct UpgradeRun {
    OperationGuard* op = nullptr;  // the flow's operation, which holds the device
    bool channel = false;          // the flow of the device behind a channel
    QString label;                 // the channel's caption; "0" for the single device
    QComboBox* combo = nullptr;
    QPushButton* button = nullptr;
    bool result = false;  // the chosen (or interim) version was installed
    // The failure text of an LCD program box run that waits for its retry:
    // it is reported when the retry cannot run, so no failure goes unseen.
    QString pendingFailure;
  };
  // How a round ended: abandoned (the flow returns at once and leaves the
  // button as it is), ended, or to be repeated on the same choice.
  enum class UpgradeStep { Abandoned, Ended, Repeat };
  UpgradeStep RunUpgradeOnce(UpgradeRun& run);
  // A repeated run keeps the earlier choice; false when the run cannot start.
  bool BeginUpgradeRun(UpgradeRun& run);
  // The release notes of the version as a question; false when declined.
  bool AcceptReleaseNotes(UpgradeRun& run, const IniFile& list, const QString& section,
                          const QString& version);
  // Lets the version batches decide: version becomes what is to be
  // installed (empty for nothing); false when no batch lists the device.
  bool ChooseUpgradeVersion(UpgradeRun& run, const IniFile& list, const QString& section,
                            const QString& shown, QString& version);
  // The upgrade and its report; an LCD program box that failed in transfer
  // is given the chance to come back for another round.
  UpgradeStep InstallUpgrade(UpgradeRun& run, const QString& version);
  // True when the LCD program box answers again (or the adapters are gone)
  // within the retry window.
  bool WaitForLcdBoxBack();
  // Every way out of a run forgets the choice and its retries and, in the
  // device flow, hands the device back.
  void EndUpgradeRun(const UpgradeRun& run);
  void EnableUpgradeButton(const UpgradeRun& run);
  void ReportPendingUpgradeFailure(UpgradeRun& run);
  // A dialog owned by a disabled window takes no click: questions and
  // results are shown with the window lent back (OperationGuard::LendWindow).
  bool AskWithWindowEnabled(const QString& question);
  void ReportWithWindowEnabled(const QString& text, int mode);

 public:
  // ===================== src/params =====================
  void LoadDeviceProfile(const QString& section);
  void BuildParameterPages();
  // Builds the pages now, or, while a waiting handler is on the stack, once
  // the last of them has returned (posted to the event loop).
  void RequestPageRebuild();
  void PostPendingRebuild();
  void RunPendingRebuild();
  bool RebuildPending = false;
  // Disables, and logs once, the item widgets whose values the identified
  // device's block cannot store.
  void MarkUnstorableItems();
  // A profile's problem is logged the first time a build meets it, not on
  // every rebuild (each reset or language switch builds the pages again).
  void WarnProfileOnce(const QString& reason);
  QStringList ProfileWarnings;
  // Teardown: waits until the worker of the last profile load has ended.
  void WaitForProfileThread();
  // Profile and its worker (TfrmInterface_profile.cpp). Ending the previous
  // worker pumps events and serves its main-thread calls, so it never waits
  // on a worker that waits on the main thread.
  // Worker side of the load: the identity is the one the main thread had
  // when it started the worker, since a reset may clear the fields meanwhile.
  void ThreadLoadProfile(const QString& controller, const QString& hardware, const QString& firmware);
  // A worker that loads the profile of the identity as it is now.
  MyThread* NewProfileWorker(bool createSuspended);
  void LoadProfileFor(const QString& section, const QString& controller, const QString& hardware,
                      const QString& firmware);
  // Serves a pending call of the worker, then reads ProfileLoaded (acquire).
  bool ProfileReady();
  bool ChineseChosen() const;
  // Pages (TfrmInterface_pages.cpp)
  void ShowOfferedPages();
  void FillAddonReadouts();
  // The item widgets of the pages as last built, by item index.
  ItemWidgetRegistry PageItems;
  // Settings-block mapping (TfrmInterface_mapping.cpp)
  void SetupOptionCombo(int item, const ComboArgs& c);
  void ShowDeviceSettings();
  void CollectDeviceSettings();
  void SetItemsEnabled(bool enabled);
  bool SoftwareTooOld = false;
  // Item handlers (TfrmInterface_items.cpp)
  // Runs the link rules of every built item (after a build or a fill), as
  // one pass in which an item reached again runs only when something its
  // last run depended on changed.
  void ApplyLinkRules();
  // How often items' rules have run in this window, for a look at the cost.
  long LinkRuleRuns() const;
  void itemChange(QObject* sender);
  void itemEnterFocus(QObject* sender);
  // May set key to 0 to swallow the key.
  void itemKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
  void itemClick(QObject* sender);
  // The mode selector chose another mode: that mode's block is read anew.
  // A read that fails or cannot start puts the selector back on the mode
  // the fields hold, and says so.
  void ModeSelectorChange(QComboBox* selector);
  bool ModeSwitching = false;
  // The link rules' engine over the item widgets (made on first use).
  struct ItemRules;
  std::shared_ptr<ItemRules> ItemRulesState;
  // Curve editors (TfrmInterface_curves.cpp): the editor of mode 8, 9 or 11
  // while it exists (modal, or left open by a capture).
  TfrmGraph* GraphForm = nullptr;
  TfrmGraph2* Graph2Form = nullptr;
  // What itemClick does with a hex box: opens the item's editor on its text
  // and writes the edited curve back after OK.
  void OpenCurveEditor(QObject* sender);
  // Renders the curve editor of item i (modes 8, 9, 11) to an image as it
  // would open, without showing it. A null image when the item has no such
  // editor or its curve cannot be opened.
  QImage RenderCurveEditor(int item);

 private:
  // Parameter pages (TfrmInterface_pages.cpp). The item widgets made so far
  // and the events each one's filter takes; connected once all are made.
  using PendingHandlers = std::vector<std::pair<QWidget*, int>>;
  // Page p (0-based) of the plan on its content widget: its boxes, the
  // mode selector and the items.
  void BuildPlannedPage(int p, const PlannedPage& page, QWidget* content, PendingHandlers& handlersPending);
  void BuildModeSelector(const PlannedModeSelector& sel, QWidget* parent, PendingHandlers& handlersPending);
  // The widgets of one item beside its caption: the option list and the
  // value box of its mode.
  void BuildItemWidgets(const PlannedItem& it, QWidget* parent, PendingHandlers& handlersPending);
  void ConnectItemHandlers(const PendingHandlers& handlersPending);

 public:
  // ===================== src/tools =====================
  // sender == this makes the checks silent (first activation).
  void Update1Click(QObject* sender);
  void DBUpdateClick(QObject* sender);
  void History1Click();
  // The update checks, and the installed versions of version_control.xml.
  std::unique_ptr<UpdateFlow> Updates;
  void Export1Click();
  void Import1Click();
  // The values the item widgets show now, in the walk over the pages.
  ExportSnapshot SnapshotItems() const;
  void Print1Click();
  // The set-up sheet of the print: filled from lang.ini, and its six list
  // choices kept there after OK (false when lang.ini could not be saved).
  void PrepareSheet(TfrmInput& sheet, const QString& pdfPath);
  bool StoreSheetChoices(const TfrmInput& sheet);

 private:
  // Update checks (TfrmInterface_update.cpp): the flow with its dialog and
  // what the window does with its results.
  void MakeUpdateFlow();
  // The installed database version from the flow, shown in the caption.
  void ShowInstalledDatabase();
  // Export, print and import (TfrmInterface_export.cpp): the device changed
  // while their dialogs were open, so nothing was written to path (or, for
  // an import, taken from it).
  void SayNothingWritten(const QString& path, bool importing = false);
  // Export and print: saves bytes as path; a save that fails is logged
  // under what and said in the window's language.
  bool SaveOrSay(const char* what, const QString& path, const QByteArray& bytes);
};

// The one main window of the run while it exists; null before and after.
extern TfrmInterface* frmInterface;
