// The multi-channel page: the channel scan, the choice of the channel whose
// device is then identified, and the firmware upgrade of every checked
// channel one after another.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "app/Clock.h"
#include "app/IniFile.h"
#include "app/TfrmInterface.h"
#include "app/WindowTexts.h"
#include "device/ChannelCodec.h"
#include "device/ChannelLink.h"
#include "device/ChannelScan.h"
#include "device/Frames.h"
#include "device/Identification.h"
#include "device/Link.h"
#include "device/OperationGuard.h"

Q_LOGGING_CATEGORY(lcScan, "escdesk.scan")

using namespace frames;

namespace {

const QString kCommon = QStringLiteral("common");

std::array<QCheckBox*, 8> ChannelBoxes(const TfrmInterface& w) {
  return {w.cbChannel1, w.cbChannel2, w.cbChannel3, w.cbChannel4,
          w.cbChannel5, w.cbChannel6, w.cbChannel7, w.cbChannel8};
}

void SetFrameKind(TfrmInterface& w, DeviceKind kind) {
  w.Session.DeviceHead = kind.head;
  w.Session.DeviceTail = kind.tail;
}

// What a channel's own identification changes of the device the window
// shows (controller and hardware stay the same).
struct ShownIdentity {
  QString firmware, display;
  std::array<uint8_t, 16> status{}, id{};
};

ShownIdentity SaveShownIdentity(const TfrmInterface& w) {
  ShownIdentity s{w.Session.FirmwareVersion, w.Session.DisplayVersion, {}, {}};
  std::copy(std::begin(w.Session.StatusBlock), std::end(w.Session.StatusBlock), s.status.begin());
  std::copy(std::begin(w.Session.IdBlock), std::end(w.Session.IdBlock), s.id.begin());
  return s;
}

void RestoreShownIdentity(TfrmInterface& w, const ShownIdentity& s) {
  w.Session.FirmwareVersion = s.firmware;
  w.Session.DisplayVersion = s.display;
  std::copy(s.status.begin(), s.status.end(), std::begin(w.Session.StatusBlock));
  std::copy(s.id.begin(), s.id.end(), std::begin(w.Session.IdBlock));
}

}  // namespace

void TfrmInterface::EnableScanControls(bool value) {
  for (QAction* a : {English1, Chinese1, ESCSpeedController1, MotorChecker1, LCDProgramCard1, VORTELIN1,
                     VORTELIN2, VORTELIN3, VORTELIN4, VORTELIN5})
    if (a) a->setEnabled(value);
  if (gbChannel) gbChannel->setEnabled(value);
}

void TfrmInterface::ResetChannelChecks() {
  for (QCheckBox* box : ChannelBoxes(*this)) {
    if (!box) continue;
    box->setChecked(false);
    box->setEnabled(false);
  }
}

void TfrmInterface::btnScanClick() {
  const bool chinese = ChineseChosen();
  const ScanMode mode = ScanModeOf(Session.DeviceMode);
  if (!Session.ChannelScan) {
    // The scan is one operation from its start to its stop, across the
    // ticks between. It never starts inside another one: it would turn
    // that one's frames to the module, and the other's end would leave the
    // scan running without the device.
    auto scan = std::make_unique<OperationGuard>(*this, OperationKind::Scan);
    if (!*scan) {
      // The other operation may be one the user does not see (the
      // keep-alive poll): a click that does nothing says why.
      qCInfo(lcScan) << "scan not started: another device operation is running";
      ReportMessage(ScanRefusedText(PairTextOf(LangIni.get(), chinese)), 0);
      return;
    }
    ScanOperation = std::move(scan);
    Session.ChannelScan = true;
    // The flags describe this scan only: a stop before the first poll reply
    // must not choose a channel an earlier scan saw.
    std::fill(std::begin(Session.ChannelPresent), std::end(Session.ChannelPresent), uint8_t{0});
    btnUpgrade2->setEnabled(false);
    EnableScanControls(false);
    btnScan->setText(
        chinese ? LangIni->readString(kCommon, QStringLiteral("chsStopScan"), QString::fromUtf8("停止"))
                : LangIni->readString(kCommon, QStringLiteral("engStopScan"), QStringLiteral("Stop")));
    SetFrameKind(*this, ModuleKindOf(mode));
    return;
  }

  Session.ChannelScan = false;
  Timer1->stop();
  EnableScanControls(true);
  btnScan->setText(
      chinese ? LangIni->readString(kCommon, QStringLiteral("chsStartScan"), QString::fromUtf8("扫描"))
              : LangIni->readString(kCommon, QStringLiteral("engStartScan"), QStringLiteral("Scan")));
  ScanOperation.reset();
  // The stop waits on the channel select: a reset meanwhile defers the
  // page rebuild until the handler returns.
  const HandlerScope scope(*this);

  if (const int k = FirstPresentChannel(Session.ChannelPresent)) {
    btnUpgrade2->setEnabled(scbFirmware->count() > 0);
    // The select pumps events: a removal, a device-kind choice or a new
    // scan may run inside it. Each ends this stop; the new flow owns the
    // frame bytes and the timer. The scan button waits meanwhile.
    const KindEntry kind = Session.DeviceMode;
    const auto listed = [this] { return Session.DeviceHandle && DevListBox && DevListBox->count() > 0; };
    const auto carryOn = [this, kind, listed] {
      return listed() && !Session.ChannelScan && Session.DeviceMode == kind;
    };
    btnScan->setEnabled(false);
    const bool accepted = SelectChannel(WindowLink(), k, channel::kSelectAttempts, carryOn);
    btnScan->setEnabled(true);
    if (!carryOn()) return;  // without an open adapter the timer stays off
    if (accepted) {
      SetFrameKind(*this, ChannelDeviceKindOf(mode));
      if (SendCommand(CmdHandshake)) WaitAck(AckHandshake);
      if (!carryOn()) return;
    } else {
      // Never accepted: nothing is chosen; the module keeps its scan bytes
      // and the next tick identifies it again.
      const QCheckBox* box = ChannelBoxes(*this)[static_cast<size_t>(k - 1)];
      qCInfo(lcScan) << "channel" << k << "did not accept the select";
      ReportMessage(box->text() + QStringLiteral(": ") +
                        LangIni->readString(kCommon, LangKey(QStringLiteral("channel_select_fail")),
                                            QStringLiteral("The channel could not be selected.")),
                    0);
    }
  }
  Timer1->start();
  Session.KindChanged = true;
}

bool TfrmInterface::RunChannelUpgrade(const QString& label) {
  if (ChannelUpgradeHook) return ChannelUpgradeHook(label);
  return UpgradeChannelFirmware(label);
}

void TfrmInterface::btnUpgrade2Click() {
  // The device is held while each channel is selected and identified, and
  // handed to that channel's upgrade flow.
  OperationGuard op(*this, OperationKind::Adapter);
  if (!op) return;
  int succeeded = 0;
  int failed = 0;
  std::vector<SkippedChannel> skipped;
  const bool chinese = ChineseChosen();
  const CommonText text = [this](const QString& key, const QString& def) {
    return LangIni->readString(kCommon, key, def);
  };
  const ScanMode mode = ScanModeOf(Session.DeviceMode);
  const auto listed = [this] { return DevListBox && DevListBox->count() > 0; };
  const auto handshake = [this] {
    if (SendCommand(CmdHandshake)) WaitAck(AckHandshake);
  };
  // The version list offered was built for the device the scan chose. Each
  // channel is judged by the device found behind it: the same controller
  // and hardware are upgraded from their own version with their own ID
  // block; anything else is skipped. The window goes on showing the chosen
  // device afterwards.
  const ShownIdentity shown = SaveShownIdentity(*this);
  const QString controller = Session.ControllerName;
  const QString hardware = Session.HardwareVersion;
  bool stopped = false;
  const std::array<QCheckBox*, 8> boxes = ChannelBoxes(*this);
  // The channels checked as the upgrade begins: a reset on the way unchecks
  // the boxes, and the summary still names the channels it left unreached.
  std::array<bool, 8> checked{};
  for (size_t i = 0; i < boxes.size(); ++i) checked[i] = boxes[i] && boxes[i]->isChecked();
  for (int k = 1; k <= 8; ++k) {
    QCheckBox* box = boxes[static_cast<size_t>(k - 1)];
    if (!checked[static_cast<size_t>(k - 1)]) continue;
    // A reset (the adapter lost, another one arrived) has cleared the device
    // state; going on would mark a device identified that is no longer
    // the one this upgrade began with. Asked after each wait: from there on
    // no checked channel is reached.
    const auto stopsHere = [&] {
      stopped = stopped || !listed() || op.interrupted();
      if (stopped) skipped.push_back({box->text(), ChannelSkip::NotReached, {}});
      return stopped;
    };
    if (stopsHere()) continue;
    // The selects and the transfer keep the window disabled for long: the
    // log says which channel is being worked on.
    ReportMessage(box->text() + QStringLiteral(": ") + ChannelWorkingText(chinese, text), 0);
    SetFrameKind(*this, ModuleKindOf(mode));
    op.hold();
    Session.DeviceIdentified = true;
    handshake();
    handshake();
    WaitAck(AckHandshake);
    const bool accepted = SelectChannel(WindowLink(), k, channel::kSelectAttempts);
    if (stopsHere()) continue;
    if (!accepted) {
      qCInfo(lcScan) << "channel" << k << "skipped: the select was not accepted";
      skipped.push_back({box->text(), ChannelSkip::NotSelected, {}});
    } else {
      SetFrameKind(*this, ChannelDeviceKindOf(mode));
      std::vector<uint8_t> reply(kReceiveBuffer, 0);
      const bool answered = ReceiveBlock(CmdIdentify, reply.data(), false);
      if (stopsHere()) continue;
      const IdentReply found = ParseIdentReply(reply.data());
      if (!answered) {
        qCInfo(lcScan) << "channel" << k << "skipped: no identification";
        skipped.push_back({box->text(), ChannelSkip::NoAnswer, {}});
      } else if (found.controller != controller || found.hardware != hardware) {
        qCInfo(lcScan) << "channel" << k << "skipped: holds" << found.controller << found.hardware;
        skipped.push_back(
            {box->text(), ChannelSkip::OtherDevice, found.controller + QLatin1Char(' ') + found.hardware});
      } else {
        Session.FirmwareVersion = found.firmware;
        ApplyIdentBlocks(found, Session.StatusBlock, Session.IdBlock, Session.DisplayVersion);
        op.release();
        if (RunChannelUpgrade(box->text()))
          ++succeeded;
        else
          ++failed;
        // Back from the channel's flow: the closing handshakes hold the
        // device again, unless a reset ended the upgrade meanwhile.
        op.hold();
        if (!op.interrupted()) RestoreShownIdentity(*this, shown);
      }
    }
    handshake();
    handshake();
  }
  if (!op.interrupted()) RestoreShownIdentity(*this, shown);
  SetFrameKind(*this, KindChannelModule);
  op.finish();
  ReportMessage(ChannelUpgradeSummary(succeeded, failed, chinese, text, skipped), 0);
  Timer1->start();
}
