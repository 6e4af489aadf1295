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
#include "device/HandlerScope.h"
#include "device/Frames.h"
#include "device/ParamDatabase.h"
#include "device/UpgradeFlow.h"

Q_LOGGING_CATEGORY(lcFlow, "escdesk.upgrade.flow")

namespace {

constexpr unsigned kRetryWindowMs = 5000;
constexpr int kMaxLcdRetries = 3;

}  // namespace

QByteArray TfrmInterface::ControllerBytes() const {
  return paramdb::IdentityBytes(ControllerName, ControllerNameBytes);
}

QByteArray TfrmInterface::HardwareBytes() const {
  return paramdb::IdentityBytes(HardwareVersion, HardwareVersionBytes);
}

QString TfrmInterface::UpgradeFirmware(const QString& version, const QString& channelLabel) {
  FlagGuard upgrading(Upgrading, true);
  FirmwareUpgradeUi ui;
  ui.connectionLit = [this] { return Circle1->lit(); };
  ui.confirmDevice = [this] { return ReadDeviceInfo(0); };
  ui.idBlock = [this] {
    std::array<uint8_t, 16> id{};
    std::copy(IdBlock, IdBlock + 16, id.begin());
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
  r.controllerBytes = ControllerBytes();
  r.hardwareBytes = HardwareBytes();
  r.controller = ControllerName;
  r.hardware = HardwareVersion;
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
  setEnabled(false);
  const bool done = UpgradeSelectedFirmware();
  qCDebug(lcFlow) << (done ? "更新固件完成" : "更新固件失败");
  setEnabled(true);
}

bool TfrmInterface::UpgradeSelectedFirmware() {
  return RunUpgradeFlow(false, QStringLiteral("0"));
}

bool TfrmInterface::UpgradeChannelFirmware(const QString& channelLabel) {
  return RunUpgradeFlow(true, channelLabel);
}

bool TfrmInterface::RunUpgradeFlow(bool channel, const QString& label) {
  // The flow waits on the device and on the user: a reset meanwhile may
  // not rebuild the pages under its questions and reports.
  HandlerScope scope(*this);
  QComboBox* combo = channel ? scbFirmware : cbFirmware;
  QPushButton* button = channel ? btnUpgrade2 : btnUpgrade;
  // A dialog owned by a disabled window takes no click: questions and
  // results are shown with the window enabled, then it is disabled again.
  auto withWindowEnabled = [this](auto&& show) {
    const bool wasEnabled = isEnabled();
    setEnabled(true);
    auto result = show();
    setEnabled(wasEnabled);
    return result;
  };
  auto report = [&](const QString& text, int mode) {
    withWindowEnabled([&] {
      ReportMessage(text, mode);
      return 0;
    });
  };
  auto enableButton = [&] { button->setEnabled(combo->count() > 0); };
  // Every way out of a run forgets the choice and its retries and, in the
  // device flow, ends Busy.
  auto endRun = [&] {
    UpgradeChoice = 0;
    UpgradeRetries = 0;
    if (!channel) Busy = false;
  };

  bool result = false;
  // The failure text of an LCD program box run that waits for its retry:
  // it is reported when the retry cannot run, so no failure goes unseen.
  QString pendingFailure;
  auto reportPending = [&] {
    if (!pendingFailure.isEmpty()) report(pendingFailure, 2);
    pendingFailure.clear();
  };
  for (;;) {
    // 1-2: a repeated run keeps the earlier choice; refuse what cannot run.
    if (UpgradeChoice > 0) combo->setCurrentIndex(UpgradeChoice - 1);
    if ((Demo1 && Demo1->isChecked()) || (Busy && UpgradeChoice < 1) || !DeviceIdentified ||
        !button->isEnabledTo(this)) {
      if (UpgradeChoice > 0) {
        // A retry that can no longer run ends here, leaving nothing set.
        endRun();
        reportPending();
      }
      return false;
    }
    pendingFailure.clear();
    Busy = true;
    combo->setFocus();
    UpgradeChoice = combo->currentIndex() + 1;

    const QString x = paramdb::ShownDeviceVersion(FirmwareVersion);
    QString r = upgradeflow::RequestedVersion(combo->currentText(), ASuffixVersions);
    // Without a database there is no list file either (an empty path would
    // name one in the working folder).
    const IniFile list = DatabaseFile.isEmpty() ? IniFile() : IniFile(paramdb::VersionListPath(DatabaseFile));
    const QString section = ControllerName + QLatin1Char(' ') + HardwareVersion;

    // 7: release notes as a question.
    const QString notes = list.readString(section, LangKey(r + QStringLiteral("_readme")), QString());
    if (!notes.isEmpty()) {
      const bool yes = withWindowEnabled(
          [&] { return Prompter().askYesNo(this, QString::fromLatin1(upgradeflow::kQuestionTitle), notes); });
      if (!yes) {
        enableButton();
        setEnabled(true);
        endRun();
        return false;
      }
    }

    // 8-10: the batches decide.
    const upgradeflow::Decision d = upgradeflow::Decide(list, section, FirmwareVersion, r);
    if (d.kind == upgradeflow::Decision::NoBatches) {
      report(upgradeflow::ConflictText(x, r), 2);
      endRun();
      return false;
    }
    if (d.kind == upgradeflow::Decision::Conflict) {
      report(upgradeflow::ConflictText(x, r), 2);
      r.clear();
    } else if (d.kind == upgradeflow::Decision::AskInterim) {
      const bool yes = withWindowEnabled([&] {
        return Prompter().askYesNo(this, QString::fromLatin1(upgradeflow::kQuestionTitle),
                                   upgradeflow::InterimQuestion(x, r));
      });
      r = yes ? d.interim : QString();
    }

    // 11: nothing to install; Busy ends here in both flows.
    if (r.isEmpty()) {
      endRun();
      Busy = false;
      break;
    }

    // 12-13: the upgrade and its report.
    QString error = QStringLiteral("fail");
    try {
      error = UpgradeFirmware(r, label);
    } catch (const std::exception& e) {
      qCWarning(lcFlow) << "upgrade raised" << e.what();
    } catch (...) {
      qCWarning(lcFlow) << "upgrade raised";
    }
    const QString prefix = channel ? label + QStringLiteral(": ") : QString();
    if (error.isEmpty()) {
      MessageKey = QStringLiteral("upgrade_succ");
      result = true;
      endRun();
      ReadAttempts = 0;
      if (!channel) DeviceIdentified = false;  // the next poll identifies the new firmware
      report(prefix + ResultText("upgrade_succ"), channel ? 0 : 2);
      break;
    }
    MessageKey = QStringLiteral("upgrade_fail");
    ReadAttempts = 0;
    const QString failure = prefix + ResultText("upgrade_fail") + QLatin1Char('(') + error + QLatin1Char(')');
    const bool lcdRetry = !channel && LCDProgramCard1 && LCDProgramCard1->isChecked() &&
                          upgradeflow::IsTransferError(error) && UpgradeRetries < kMaxLcdRetries;
    if (!lcdRetry) {
      endRun();
      Busy = false;  // a failure ends Busy in both flows
      report(failure, channel ? 0 : 2);
      break;
    }
    pendingFailure = failure;

    // 14: the LCD program box gets the chance to come back and the run is
    // repeated on the same choice.
    ++UpgradeRetries;
    Clock& clock = PollClockForUi();
    const uint64_t start = clock.tickMs();
    bool back = false;
    while (clock.tickMs() - start < kRetryWindowMs) {
      clock.pump();
      WaitMs(100);
      if (!DevListBox || DevListBox->count() == 0 || SendCommand(frames::CmdHandshake)) {
        back = true;
        break;
      }
    }
    if (!back) {
      endRun();  // only the device flow retries
      reportPending();
      break;
    }
  }

  // 15
  if (Circle1->lit()) enableButton();
  return result;
}
