// Finding, choosing, opening and losing the USB adapter.
#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "app/Clock.h"
#include "app/Lamp.h"
#include "app/NavList.h"
#include "app/Prompts.h"
#include "app/TfrmInterface.h"
#include "app/TfrmProgress.h"
#include "device/ChannelPage.h"
#include "device/DeviceWatcher.h"
#include "device/Frames.h"
#include "device/Link.h"
#include "device/TfrmHid.h"

Q_LOGGING_CATEGORY(lcAdapter, "escdesk.adapter")

bool TfrmInterface::IsAcceptedAdapter(const HidDeviceInfo& info) {
  return (info.vendorId == 0x10C4 && info.productId == 0x82CD) ||
         (info.vendorId == 0x0483 && info.productId == 0x5720);
}

QString TfrmInterface::AdapterLine(const HidDeviceInfo& info) {
  const QString path = QString::fromStdString(info.path);
  QString cut;
  if (path.size() >= 29) {
    // The interface path carries vendor, product and instance from
    // character 29 on.
    cut = path.size() >= 37 && path.at(36) == QLatin1Char('&') ? path.mid(28, 10)
                                                               : QStringLiteral(" ") + path.mid(28, 9);
  } else {
    // A device node ("/dev/hidraw3") is short: show it whole so that two
    // adapters stay apart in the chooser.
    cut = path;
  }
  return cut + QStringLiteral("    ") + info.product;
}

void TfrmInterface::RegisterDevice() {
  NotifyRegistered = true;
  if (!Env.watcher) return;  // nothing to watch with (no HID layer)
  connect(Env.watcher, &DeviceWatcher::arrived, this, &TfrmInterface::DeviceArrived, Qt::UniqueConnection);
  connect(Env.watcher, &DeviceWatcher::removed, this, &TfrmInterface::DeviceRemoved, Qt::UniqueConnection);
  if (!Env.watcher->start())
    Prompter().message(this, QStringLiteral("错误"), QStringLiteral("注册USB设备通知失败"),
                       Prompts::Icon::Critical);
}

void TfrmInterface::DeviceArrived(const QString& path) {
  // A mouse or any other HID device plugged in meanwhile must not reset the
  // device state (and so cancel a running transfer).
  if (!path.isEmpty()) {
    if (!Env.hid) return;
    const std::vector<HidDeviceInfo> found = Env.hid->enumerate();
    const auto it = std::find_if(found.begin(), found.end(), [&](const HidDeviceInfo& info) {
      return QString::fromStdString(info.path) == path;
    });
    if (it == found.end() || !IsAcceptedAdapter(*it)) return;
    if (ChooserOpen) {
      if (HidForm && HidForm->HidList->count() < kAdapterSlots) HidForm->AddAdapter(AdapterLine(*it), path);
      return;
    }
  }
  HidCtlDeviceArrival();
}

void TfrmInterface::DeviceRemoved(const QString& path) {
  if (ChooserOpen) {
    if (HidForm) HidForm->DropAdapter(path);
    return;
  }
  // Only losing the chosen adapter concerns the link.
  if (!path.isEmpty() && path != QString::fromStdString(Session.AdapterPath)) return;
  HidCtlDeviceRemove();
}

void TfrmInterface::HidCtlDeviceArrival() {
  // The pass that shows the chooser lists the adapters again once it is
  // answered; another pass inside it would ask on top of it.
  if (ChooserOpen) return;
  qCDebug(lcAdapter) << "USB设备插入";
  if (!DeviceList)
    DeviceList = std::make_unique<std::vector<HidDeviceInfo>>();
  else
    DeviceList->clear();
  ResetDeviceState();
  if (DevListBox) DevListBox->clear();
  HidCtlEnumerate();
  ReopenAdapter();
}

void TfrmInterface::HidCtlDeviceRemove() {
  if (ChooserOpen) return;  // as for an arrival
  qCDebug(lcAdapter) << "USB设备移除";
  if (!DeviceList) return;
  if (DevListBox) DevListBox->clear();
  HidCtlEnumerate();
  // The enumeration closed the open adapter. When another accepted adapter
  // is left, the device behind the old one is gone too: reset the device
  // state and open the one left, as an arrival would.
  if (!Session.DeviceHandle && DevListBox && DevListBox->count() > 0) ReopenAdapter();
}

bool TfrmInterface::HidCtlEnumerate() {
  if (Session.DeviceHandle) {
    bool answered = false;
    for (int i = 0; i < 5; ++i)
      answered = SendCommand(frames::CmdHandshake) && WaitAck(frames::AckHandshake) == 0;
    if (answered) return true;
    CloseAdapter();
  }
  HidConnect();
  return true;
}

void TfrmInterface::CloseAdapter() {
  Session.DeviceHandle.reset();
  if (Env.hid) {
    Env.hid->exit();
    Env.hid->init();
  }
}

int TfrmInterface::ListAdapters() {
  if (DevListBox) DevListBox->clear();
  if (DeviceList) DeviceList->clear();
  const std::vector<HidDeviceInfo> found = Env.hid ? Env.hid->enumerate() : std::vector<HidDeviceInfo>{};
  int listed = 0;
  for (const HidDeviceInfo& info : found) {
    PollClockForUi().pump();
    if (!IsAcceptedAdapter(info)) continue;
    // The slots hold twelve adapters; further ones are not offered.
    if (listed >= kAdapterSlots) continue;
    AdapterPaths[listed] = info.path;
    AdapterProducts[listed] = info.product;
    AdapterInLengths[listed] = info.inputReportLength;
    AdapterOutLengths[listed] = info.outputReportLength;
    if (DevListBox) {
      auto* line = new QListWidgetItem(AdapterLine(info), DevListBox);
      line->setData(Qt::UserRole, QString::fromStdString(info.path));
    }
    if (DeviceList) DeviceList->push_back(info);
    ++listed;
  }
  return listed;
}

std::string TfrmInterface::ChooseAdapter() {
  if (HidForm) HidForm->deleteLater();
  HidForm = new TfrmHid(DevListBox, this);
  ChooserOpen = true;
  const int result = Prompter().execDialog(HidForm);
  ChooserOpen = false;
  return HidForm->PickedAdapter(result).toStdString();
}

void TfrmInterface::HidConnect() {
  // Adapters come and go while the chooser asks, so its answer is looked up
  // in a fresh listing. An answer naming one that has gone opens nothing:
  // the adapters left are taken as on an arrival, one at once, several
  // offered again. Each new question needs an adapter gone meanwhile; after
  // as many as there are slots the first line is taken.
  std::string picked;
  for (int round = 0;; ++round) {
    const int listed = ListAdapters();
    if (listed == 0) {
      FullDeviceReset(false);
      return;
    }
    const auto slot = std::find(AdapterPaths, AdapterPaths + listed, picked);
    int index = picked.empty() || slot == AdapterPaths + listed ? -1 : static_cast<int>(slot - AdapterPaths);
    if (index < 0 && listed > 1 && round < kAdapterSlots) {
      picked = ChooseAdapter();
      continue;
    }
    index = std::max(index, 0);
    Session.AdapterPath = AdapterPaths[index];
    Session.AdapterProduct = AdapterProducts[index];
    Session.InReportLength = AdapterInLengths[index];
    Session.OutReportLength = AdapterOutLengths[index];
    if (Timer1) Timer1->start();
    return;
  }
}

void TfrmInterface::FullDeviceReset(bool fromReadFault) {
  CloseAdapter();
  if (!fromReadFault) Session.DeviceIdentified = false;
  Session.AdapterPath.clear();
  Session.ControllerName.clear();
  Session.HardwareVersion.clear();
  Session.FirmwareVersion.clear();
  Session.DisplayVersion.clear();
  ResetDeviceState();
  if (ListBoxItem1) ListBoxItemClick(ListBoxItem1);
  LoadDeviceProfile(QString());
  RequestPageRebuild();
  if (Session.ChannelScan) {
    btnScanClick();
    if (fromReadFault && btnScan) btnScan->hide();
  }
  // The module's CAN modes borrow the motor checker's bytes while a channel
  // is chosen; a real motor checker must keep them to stay reachable.
  Session.DeviceHead = HeadAfterReset(Session.DeviceHead, IsChannelModuleMode(Session.DeviceMode));
  Session.DeviceTail = TailOf(Session.DeviceHead);
  if (IsMultiChannelMode(Session.DeviceMode)) {
    for (QCheckBox* cb :
         {cbChannel1, cbChannel2, cbChannel3, cbChannel4, cbChannel5, cbChannel6, cbChannel7, cbChannel8})
      if (cb) cb->setChecked(false);
  }
  if (!fromReadFault) setEnabled(true);
}

void TfrmInterface::ReopenAdapter() {
  if (ProgressForm && UpgradeChoice == 0) {
    ProgressForm->hide();
    ProgressForm->deleteLater();
    ProgressForm = nullptr;
  }
  Session.DeviceHandle.reset();
  if (!DeviceList || DeviceList->empty()) return;
  ResetDeviceState();
  Session.DeviceHandle =
      Env.hid && !Session.AdapterPath.empty() ? Env.hid->openPath(Session.AdapterPath) : nullptr;
  if (!Session.DeviceHandle) {
    Session.InReportLength = 0;
    Session.OutReportLength = 0;
  }
  Session.ReadAttempts = 0;
  // A read fault during a scan hid the scan button; the module is back.
  if (Session.DeviceHandle && btnScan) btnScan->show();
  if (Timer1) Timer1->start();
}

void TfrmInterface::ResetDeviceState() {
  if (Timer1) Timer1->stop();
  if (eMessage) eMessage->clear();
  Session.ControllerName.clear();
  Session.HardwareVersion.clear();
  Session.FirmwareVersion.clear();
  Session.DisplayVersion.clear();
  Session.Connecting = false;
  Session.DeviceIdentified = false;
  InterruptDeviceOperation();
  for (Lamp* lamp : {Circle1, Circle2}) {
    if (!lamp) continue;
    lamp->setAnimationEnabled(false);
    lamp->setFill(Lamp::darkColor());
  }
  for (QPushButton* b : {btnUpdate, btnDefault, btnUpgrade})
    if (b) b->setEnabled(false);
  SetItemsEnabled(false);
  if (Version1)
    for (QAction* a : Version1->actions()) a->setEnabled(true);
}

void TfrmInterface::InterruptDeviceOperation() {
  ++Session.DeviceEpoch;
  Session.Busy = false;  // ends a running transfer at its next check
  // The channel registers kept for a write came from the module as it was;
  // after a reset another module, or another ESC, may be behind the link.
  std::memset(ChannelKeep, 0, sizeof ChannelKeep);
  ChannelRotation = 0;
  if (Channel) Channel->btnWrite->setEnabled(false);
}

void TfrmInterface::WaitMs(unsigned ms) {
  PollClockForUi().waitMs(ms);
}
