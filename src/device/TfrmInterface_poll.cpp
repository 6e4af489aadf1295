// The connection poll: the keep-alive handshake of every tick, the
// identification of a newly answering device, its first settings read and
// the hand-over to the profile pages.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <vector>

#include "app/Clock.h"
#include "app/IniFile.h"
#include "app/Lamp.h"
#include "app/NavList.h"
#include "app/TfrmInterface.h"
#include "app/TfrmProgress.h"
#include "device/ChannelScan.h"
#include "device/DeviceKind.h"
#include "device/Frames.h"
#include "device/Identification.h"
#include "device/OperationGuard.h"
#include "params/MyThread.h"
#include "tools/UpdateFlow.h"

// The fixed debug strings of the poll.
Q_LOGGING_CATEGORY(lcPoll, "escdesk.poll")

using namespace frames;

namespace {

constexpr int kHandshakeRounds = 20;
constexpr unsigned kHandshakeSpacingMs = 150;

}  // namespace

void TfrmInterface::FreeProgress() {
  delete ProgressForm;
  ProgressForm = nullptr;
}

void TfrmInterface::Timer1Timer() {
  if (Session.ChannelScan) {
    if (SendCommand(CmdChannelPoll) && WaitAck(CmdChannelPoll) == 0) {
      QCheckBox* const boxes[8] = {cbChannel1, cbChannel2, cbChannel3, cbChannel4,
                                   cbChannel5, cbChannel6, cbChannel7, cbChannel8};
      for (int k = 0; k < 8; ++k) {
        if (!boxes[k]) continue;
        boxes[k]->setChecked(Session.ChannelPresent[k] != 0);
        boxes[k]->setEnabled(Session.ChannelPresent[k] != 0);
      }
    }
    return;
  }
  // A handler waiting on the device (or pages still to be rebuilt after a
  // reset) keeps the poll away, also when a reset has cleared Busy.
  if (!DevListBox || DevListBox->count() == 0 || (Demo1 && Demo1->isChecked()) || Session.Connecting ||
      Session.Upgrading || !OperationGuard::mayEnter(*this, OperationKind::Poll))
    return;
  if (Session.KindChanged) {
    Session.KindChanged = false;
    Session.DeviceIdentified = false;
  }
  PollDevice();
}

void TfrmInterface::PollDevice() {
  OperationGuard op(*this, OperationKind::Poll);
  if (!op) return;
  Session.Connecting = true;
  Circle2->setFill(Lamp::darkColor());
  PollRun run;
  // A device already identified only needs the keep-alive.
  if (HandshakeDevice(op, run) && !Session.DeviceIdentified && IdentifyPolledDevice(op, run)) {
    if (IsModuleSettingsMode(Session.DeviceMode)) Timer1->stop();
    op.enableWindow();
    Session.InitialRead = false;
  }
  EndPoll(op, run);
}

bool TfrmInterface::HandshakeDevice(const OperationGuard& op, PollRun& run) {
  Clock& clock = PollClockForUi();
  // Up to twenty rounds, each at least 150 ms after the last.
  uint64_t lastStart = 0;
  for (int round = 1; round <= kHandshakeRounds; ++round) {
    clock.pump();
    if (round > 1) {
      const uint64_t elapsed = clock.tickMs() - lastStart;
      if (elapsed < kHandshakeSpacingMs) clock.waitMs(static_cast<unsigned>(kHandshakeSpacingMs - elapsed));
    }
    lastStart = clock.tickMs();
    if (!Session.LinkOpen) {
      // Switched off by the user: tell the device once, identify nothing.
      if (Session.CloseSent == 0 && SendCommand(CmdLinkClosed)) ++Session.CloseSent;
      return false;
    }
    if (!SendCommand(CmdHandshake)) return false;
    const int ack = WaitAck(AckHandshake);
    if (op.interrupted()) return false;
    if (ack == 0) return true;
    if (round == kHandshakeRounds) {
      DropSilentDevice(run);
      return false;
    }
  }
  return false;
}

void TfrmInterface::DropSilentDevice(PollRun& run) {
  // The device stopped answering: drop it and start over with the adapter
  // as if it had just been plugged in. In the channel module's modes that
  // device may be the one behind a chosen channel; the module itself
  // answers its own bytes, so it is addressed again rather than a silent
  // channel for good.
  Session.DeviceIdentified = false;
  if (IsChannelModuleMode(Session.DeviceMode) && Session.DeviceHead != KindChannelModule.head) {
    Session.DeviceHead = KindChannelModule.head;
    Session.DeviceTail = KindChannelModule.tail;
    run.backToModule = true;
  }
  CloseAdapter();
  Session.AdapterPath.clear();
  HidCtlDeviceArrival();
}

bool TfrmInterface::IdentifyPolledDevice(OperationGuard& op, PollRun& run) {
  qCDebug(lcPoll) << "获取硬件信息";
  if (!op.hold()) return false;
  Timer1->stop();
  run.timerStopped = true;

  const KindEntry kind = Session.DeviceMode;
  if (const uint8_t linkMode = LinkModeOf(kind)) {
    qCDebug(lcPoll) << (linkMode == LinkModePlain   ? "VORTELIN"
                        : linkMode == LinkModeOther ? "VORTELIN OTHER"
                                                    : "VORTELIN SETTINGS");
    if (SendCommandArg(CmdLinkMode, linkMode)) WaitAck(CmdLinkMode);
  }

  const bool identifiedOk = ReadDeviceInfo(1).isEmpty();
  if (op.interrupted()) return false;
  Timer1->start();
  run.timerStopped = false;
  if (!identifiedOk) return false;
  qCDebug(lcPoll) << "获取硬件信息成功";
  // A good read counts for the connection it was made on only. Left set
  // from an earlier device, it would enable the write for a device whose
  // block was never read, and the write would send a zeroed block.
  Session.SettingsValid = false;
  StartProfileLoad();
  SelectDatabase();
  FillFirmwareList();
  Session.DeviceIdentified = true;
  if (Version1)
    for (QAction* entry : Version1->actions()) entry->setEnabled(false);
  Circle1->setFill(Lamp::litColor());
  std::memset(Session.SettingsBlock, 0, sizeof Session.SettingsBlock);
  Session.InitialRead = true;
  run.done = ReadPolledSettings(op);
  return run.done;
}

bool TfrmInterface::ReadPolledSettings(const OperationGuard& op) {
  if (!ReadsSettingsAtConnection(Session.DeviceMode == KindEntry::ESCSpeedController1, Session.ControllerName,
                                 Session.HardwareVersion)) {
    WaitForProfile();
    if (op.interrupted()) return false;
    BuildParameterPages();
    return true;
  }
  if (++Session.ReadAttempts == 3) {
    // Two reads in a row have failed: show the pages without settings.
    ReportWithWindowEnabled(
        LangIni->readString("common", LangKey("parameter_error"), "Error to Read Parameter."), 1);
    WaitForProfile();
    if (op.interrupted()) return false;
    BuildParameterPages();
    return true;
  }
  if (Session.ReadAttempts > 3) return true;
  OpenProgress(FirstReadProgressMax(Session.HardwareVersion));
  const bool readOk = ReadSettings().isEmpty();
  if (!readOk || op.interrupted()) {
    Session.DeviceIdentified = false;
    Session.SettingsValid = false;
    SetItemsEnabled(false);
    FreeProgress();
    return false;
  }
  Session.ReadAttempts = 0;
  Session.SettingsValid = true;
  FillFirmwareList();
  WaitForProfile();
  if (op.interrupted()) {
    FreeProgress();
    return false;
  }
  BuildParameterPages();
  Circle1->setFill(Lamp::litColor());
  FreeProgress();
  return true;
}

void TfrmInterface::EndPoll(OperationGuard& op, const PollRun& run) {
  if (!run.done && !Session.DeviceIdentified) ShowNoDevice();
  // Whatever ended the poll, the window is usable again; a poll cut short
  // by a cancelling switch (language, link) leaves the next tick to come,
  // unless a reset took the adapters away.
  op.enableWindow();
  if (run.timerStopped && DevListBox && DevListBox->count() > 0 && !Timer1->isActive()) Timer1->start();
  Session.InitialRead = false;
  Session.Connecting = false;
  op.finish();
  // Said after the end step, which empties the logs of a lost device.
  if (run.backToModule) {
    qCInfo(lcPoll) << "the device behind the channel did not answer; addressing the channel module";
    ReportMessage(ChannelNoAnswerText(ChineseChosen(),
                                      [this](const QString& key, const QString& def) {
                                        return LangIni->readString(QStringLiteral("common"), key, def);
                                      }),
                  0);
  }
}

void TfrmInterface::ShowNoDevice() {
  Circle1->setFill(Lamp::darkColor());
  MessageKey.clear();
  if (eMessage) eMessage->clear();
  if (vgmMessage) vgmMessage->clear();
  QWidget* const deviceWidgets[] = {eController, eHardware,  eFirmware,   cbFirmware,
                                    btnUpdate,   btnDefault, btnUpgrade,  tbController,
                                    tbHardware,  tbFirmware, scbFirmware, btnUpgrade2};
  for (QWidget* w : deviceWidgets)
    if (w) w->setEnabled(false);
  if (ListBox1 && ListBox1->itemIndex() > 0) {
    ListBox1->setItemIndex(0);
    ListBoxItemClick(ListBoxItem1);
  }
  SetItemsEnabled(false);
  // Another attempt for the database update whose download failed.
  Updates->allowRetry();
}

QString TfrmInterface::ReadDeviceInfo(int mode) {
  setCursor(Qt::WaitCursor);
  QString error = QStringLiteral("Error.");
  std::vector<uint8_t> buffer(kReceiveBuffer, 0);
  if (!ReceiveBlock(CmdIdentify, buffer.data(), false)) {
    error = QStringLiteral("Get Information Fail.");
  } else {
    const IdentReply reply = ParseIdentReply(buffer.data());
    if (mode == 0 &&
        (reply.controller != Session.ControllerName || reply.hardware != Session.HardwareVersion)) {
      // Another device answers the confirmation: the identity stays the one
      // the caller confirmed against, so a later step (the next channel of
      // a multi-channel upgrade) is not judged by the stranger's.
      qCInfo(lcPoll) << "confirming identification found" << reply.controller << reply.hardware;
      Session.DeviceIdentified = false;
      unsetCursor();
      return error;
    }
    error.clear();
    ApplyIdentBlocks(reply, Session.StatusBlock, Session.IdBlock, Session.DisplayVersion);
    Session.ControllerName = reply.controller;
    Session.HardwareVersion = reply.hardware;
    Session.ControllerNameBytes = reply.controllerBytes;
    Session.HardwareVersionBytes = reply.hardwareBytes;
    Session.FirmwareVersion = reply.firmware;
    Session.Layout = LayoutOf(Session.ControllerName, Session.HardwareVersion);
  }
  unsetCursor();
  return error;
}

void TfrmInterface::btnConnectClick() {
  ToggleLink();
}

void TfrmInterface::ToggleLink() {
  Session.LinkOpen = !Session.LinkOpen;
  Session.CloseSent = 0;
  // Either way a running operation ends without success.
  InterruptDeviceOperation();
  if (!Session.LinkOpen) {
    btnConnect->setText(LangIni->readString("common", LangKey("Connect"), "Connect"));
    btnUpdate->setEnabled(false);
    btnDefault->setEnabled(false);
    Circle1->setFill(Lamp::darkColor());
  } else {
    Session.DeviceIdentified = false;
    Session.Connecting = false;
    btnUpdate->setEnabled(true);
    btnDefault->setEnabled(true);
    btnConnect->setText(LangIni->readString("common", LangKey("DisConnect"), "DisConnect"));
  }
}

void TfrmInterface::StartProfileLoad() {
  WaitForProfileThread();  // one worker at a time
  Session.ProfileLoaded.store(false, std::memory_order_release);
  ProfileThread = NewProfileWorker(false);
}

void TfrmInterface::WaitForProfile() {
  Clock& clock = PollClockForUi();
  while (!ProfileReady()) {
    clock.pump();
    // A worker that ended without handing over would otherwise hold the
    // window here for good.
    if (!ProfileThread || ProfileThread->wait(1)) {
      ProfileReady();
      break;
    }
  }
}
