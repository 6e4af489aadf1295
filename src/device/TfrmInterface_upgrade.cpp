// The firmware upgrade of the window: the upgrade button, the two flows
// (the device on the firmware page, the device behind one channel of the
// channel module) and the upgrade itself over the window's link.
#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <exception>

#include "app/Clock.h"
#include "app/IniFile.h"
#include "app/Lamp.h"
#include "app/Prompts.h"
#include "app/ScopeGuard.h"
#include "app/TfrmInterface.h"
#include "device/FirmwarePackage.h"
#include "device/FirmwareUpgrade.h"
#include "device/Frames.h"
#include "device/OperationGuard.h"
#include "device/ParamDatabase.h"
#include "device/UpgradeFlow.h"

Q_LOGGING_CATEGORY(lcFlow, "escdesk.upgrade.flow")

namespace {

constexpr unsigned kRetryWindowMs = 5000;
constexpr int kMaxLcdRetries = 3;

}  // namespace

QString TfrmInterface::UpgradeFirmware(const QString& version, const QString& channelLabel) {
  FlagGuard upgrading(Session.Upgrading, true);
  FirmwareUpgradeUi ui;
  ui.connectionLit = [this] { return Circle1->lit(); };
  ui.confirmDevice = [this] { return ReadDeviceInfo(0); };
  ui.idBlock = [this] {
    std::array<uint8_t, 16> id{};
    std::copy(Session.IdBlock, Session.IdBlock + 16, id.begin());
    return id;
  };
  ui.report = [this](const QString& text) { ReportMessage(text, 0); };
  ui.driveText = [this] {
    MessageKey = QStringLiteral("upgrade_drive");
    return ResultText("upgrade_drive");
  };
  ui.openProgress = [this](int maximum) { OpenProgress(maximum); };
  ui.closeProgress = [this] { FreeProgress(); };

  FirmwareUpgradeRequest r;
  r.databaseFile = DatabaseFile;
  r.controllerBytes = Session.ControllerBytes();
  r.hardwareBytes = Session.HardwareBytes();
  r.controller = Session.ControllerName;
  r.hardware = Session.HardwareVersion;
  r.version = version;
  r.channelLabel = channelLabel;
  if (LangIni) r.keys = firmware::ReadPackageKeys(*LangIni);

  try {
    return FirmwareUpgrade(WindowLink(), Transfer(), ui).Run(r);
  } catch (...) {
    // The upgrade closes its progress dialog itself on every other way out.
    FreeProgress();
    throw;
  }
}

void TfrmInterface::btnUpgradeClick() {
  const bool done = UpgradeSelectedFirmware();
  qCDebug(lcFlow) << (done ? "更新固件完成" : "更新固件失败");
}

bool TfrmInterface::UpgradeSelectedFirmware() {
  return RunUpgradeFlow(false, QStringLiteral("0"));
}

bool TfrmInterface::UpgradeChannelFirmware(const QString& channelLabel) {
  return RunUpgradeFlow(true, channelLabel);
}

bool TfrmInterface::RunUpgradeFlow(bool channel, const QString& label) {
  UpgradeRun run;
  run.channel = channel;
  run.label = label;
  run.combo = channel ? scbFirmware : cbFirmware;
  run.button = channel ? btnUpgrade2 : btnUpgrade;
  if (!run.button->isEnabledTo(this)) return false;
  // The flow waits on the device and on the user: a reset meanwhile may
  // not rebuild the pages under its questions and reports. The channel
  // flow is a step of the multi-channel upgrade, which gets the device back.
  OperationGuard op(*this, channel ? OperationKind::ChannelStep : OperationKind::Button);
  if (!op) return false;
  run.op = &op;
  for (;;) {
    const UpgradeStep step = RunUpgradeOnce(run);
    if (step == UpgradeStep::Abandoned) return false;
    if (step == UpgradeStep::Ended) break;
  }
  if (Circle1->lit()) EnableUpgradeButton(run);
  return run.result;
}

TfrmInterface::UpgradeStep TfrmInterface::RunUpgradeOnce(UpgradeRun& run) {
  if (!BeginUpgradeRun(run)) return UpgradeStep::Abandoned;

  const QString x = paramdb::ShownDeviceVersion(Session.FirmwareVersion);
  QString r = upgradeflow::RequestedVersion(run.combo->currentText(), ASuffixVersions);
  // Without a database there is no list file either (an empty path would
  // name one in the working folder).
  const IniFile list = DatabaseFile.isEmpty() ? IniFile() : IniFile(paramdb::VersionListPath(DatabaseFile));
  const QString section = Session.ControllerName + QLatin1Char(' ') + Session.HardwareVersion;

  if (!AcceptReleaseNotes(run, list, section, r)) return UpgradeStep::Abandoned;
  if (!ChooseUpgradeVersion(run, list, section, x, r)) return UpgradeStep::Abandoned;
  if (r.isEmpty()) {
    // Nothing to install; the device is handed back in both flows.
    EndUpgradeRun(run);
    run.op->release();
    return UpgradeStep::Ended;
  }
  return InstallUpgrade(run, r);
}

bool TfrmInterface::BeginUpgradeRun(UpgradeRun& run) {
  if (UpgradeChoice > 0) {
    // A repeated run keeps the earlier choice, if it can still run: the
    // wait before it may have lost the device or disabled the button.
    run.combo->setCurrentIndex(UpgradeChoice - 1);
    if (!run.op->mayGoOn() || !run.button->isEnabledTo(this)) {
      // A retry that can no longer run ends here, leaving nothing set.
      EndUpgradeRun(run);
      ReportPendingUpgradeFailure(run);
      return false;
    }
  }
  run.pendingFailure.clear();
  run.combo->setFocus();
  UpgradeChoice = run.combo->currentIndex() + 1;
  return true;
}

bool TfrmInterface::AcceptReleaseNotes(UpgradeRun& run, const IniFile& list, const QString& section,
                                       const QString& version) {
  const QString notes = list.readString(section, LangKey(version + QStringLiteral("_readme")), QString());
  if (notes.isEmpty()) return true;
  if (AskWithWindowEnabled(notes)) return true;
  // The window comes back as the flow's operation ends (inside the
  // multi-channel upgrade, with that one's summary).
  EnableUpgradeButton(run);
  EndUpgradeRun(run);
  return false;
}

bool TfrmInterface::ChooseUpgradeVersion(UpgradeRun& run, const IniFile& list, const QString& section,
                                         const QString& shown, QString& version) {
  const upgradeflow::Decision d = upgradeflow::Decide(list, section, Session.FirmwareVersion, version);
  if (d.kind == upgradeflow::Decision::NoBatches) {
    ReportWithWindowEnabled(upgradeflow::ConflictText(shown, version), 2);
    EndUpgradeRun(run);
    return false;
  }
  if (d.kind == upgradeflow::Decision::Conflict) {
    ReportWithWindowEnabled(upgradeflow::ConflictText(shown, version), 2);
    version.clear();
  } else if (d.kind == upgradeflow::Decision::AskInterim) {
    version = AskWithWindowEnabled(upgradeflow::InterimQuestion(shown, version)) ? d.interim : QString();
  }
  return true;
}

TfrmInterface::UpgradeStep TfrmInterface::InstallUpgrade(UpgradeRun& run, const QString& version) {
  QString error = QStringLiteral("fail");
  try {
    error = UpgradeFirmware(version, run.label);
  } catch (const std::exception& e) {
    qCWarning(lcFlow) << "upgrade raised" << e.what();
  } catch (...) {
    qCWarning(lcFlow) << "upgrade raised";
  }
  const QString prefix = run.channel ? run.label + QStringLiteral(": ") : QString();
  if (error.isEmpty()) {
    MessageKey = QStringLiteral("upgrade_succ");
    run.result = true;
    EndUpgradeRun(run);
    Session.ReadAttempts = 0;
    if (!run.channel) Session.DeviceIdentified = false;  // the next poll identifies the new firmware
    ReportWithWindowEnabled(prefix + ResultText("upgrade_succ"), run.channel ? 0 : 2);
    return UpgradeStep::Ended;
  }
  MessageKey = QStringLiteral("upgrade_fail");
  Session.ReadAttempts = 0;
  const QString failure = prefix + ResultText("upgrade_fail") + QLatin1Char('(') + error + QLatin1Char(')');
  const bool lcdRetry = !run.channel && Session.DeviceMode == KindEntry::LCDProgramCard1 &&
                        upgradeflow::IsTransferError(error) && UpgradeRetries < kMaxLcdRetries;
  if (!lcdRetry) {
    EndUpgradeRun(run);
    run.op->release();  // a failure hands the device back in both flows
    ReportWithWindowEnabled(failure, run.channel ? 0 : 2);
    return UpgradeStep::Ended;
  }
  run.pendingFailure = failure;

  // The LCD program box gets the chance to come back and the run is
  // repeated on the same choice.
  ++UpgradeRetries;
  if (WaitForLcdBoxBack()) return UpgradeStep::Repeat;
  EndUpgradeRun(run);  // only the device flow retries
  ReportPendingUpgradeFailure(run);
  return UpgradeStep::Ended;
}

bool TfrmInterface::WaitForLcdBoxBack() {
  Clock& clock = PollClockForUi();
  const uint64_t start = clock.tickMs();
  while (clock.tickMs() - start < kRetryWindowMs) {
    clock.pump();
    WaitMs(100);
    if (!DevListBox || DevListBox->count() == 0 || SendCommand(frames::CmdHandshake)) return true;
  }
  return false;
}

void TfrmInterface::EndUpgradeRun(const UpgradeRun& run) {
  UpgradeChoice = 0;
  UpgradeRetries = 0;
  if (!run.channel) run.op->release();
}

void TfrmInterface::EnableUpgradeButton(const UpgradeRun& run) {
  run.button->setEnabled(run.combo->count() > 0);
}

void TfrmInterface::ReportPendingUpgradeFailure(UpgradeRun& run) {
  if (!run.pendingFailure.isEmpty()) ReportWithWindowEnabled(run.pendingFailure, 2);
  run.pendingFailure.clear();
}

bool TfrmInterface::AskWithWindowEnabled(const QString& question) {
  bool yes = false;
  OperationGuard::LendWindow(*this, [&] {
    yes = Prompter().askYesNo(this, QString::fromLatin1(upgradeflow::kQuestionTitle), question);
  });
  return yes;
}

void TfrmInterface::ReportWithWindowEnabled(const QString& text, int mode) {
  OperationGuard::LendWindow(*this, [&] { ReportMessage(text, mode); });
}
