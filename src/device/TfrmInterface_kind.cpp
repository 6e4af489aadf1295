// The device-kind menu: each entry sets the frame bytes, drops the current
// identification so the next tick identifies the new kind, empties the
// pages and shows the controls of its kind.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/NavList.h"
#include "app/TfrmInterface.h"
#include "device/ChannelPage.h"
#include "device/DeviceKind.h"

QAction* TfrmInterface::DeviceModeAction(KindEntry entry) const {
  switch (entry) {
    case KindEntry::ESCSpeedController1:
      return ESCSpeedController1;
    case KindEntry::MotorChecker1:
      return MotorChecker1;
    case KindEntry::LCDProgramCard1:
      return LCDProgramCard1;
    case KindEntry::VORTELIN1:
      return VORTELIN1;
    case KindEntry::VORTELIN2:
      return VORTELIN2;
    case KindEntry::VORTELIN3:
      return VORTELIN3;
    case KindEntry::VORTELIN4:
      return VORTELIN4;
    case KindEntry::VORTELIN5:
      return VORTELIN5;
  }
  return nullptr;
}

void TfrmInterface::ShowDeviceMode() {
  if (QAction* action = DeviceModeAction(Session.DeviceMode)) action->setChecked(true);
}

void TfrmInterface::ChooseDeviceKind(KindEntry entry) {
  const KindChoice choice = KindChoiceOf(entry);
  QAction* const action = DeviceModeAction(entry);
  // A click has checked the entry before this runs, so a running scan stops
  // in the mode chosen; a choice made while the stop waited yields to this
  // one.
  Session.DeviceMode = entry;
  if (Session.ChannelScan) btnScanClick();
  Session.DeviceMode = entry;
  ShowDeviceMode();
  // A flow that already addresses the device with this kind's bytes counts
  // as this kind, but only while the window shows this kind's layout: a
  // channel scan leaves the ESC's bytes behind in the module's layout.
  if (choice.stopsWhenHeadIsSame && Session.DeviceHead == choice.head && LayoutKind == entry) return;
  LayoutKind = entry;
  if (choice.switchesTimerOn && !Timer1->isActive()) Timer1->start();
  if (action) Label1->setText(action->iconText());
  ListBox1->setItemIndex(choice.listBoxEntry);
  ListBoxItemClick(ListBoxItem1);
  Session.DeviceHead = choice.head;
  Session.DeviceTail = TailOf(choice.head);
  GroupBox2->setVisible(choice.escControls);

  Session.KindChanged = true;
  InterruptDeviceOperation();
  Session.Connecting = false;
  Session.DeviceIdentified = false;
  Session.ControllerName.clear();
  Session.HardwareVersion.clear();
  Session.FirmwareVersion.clear();
  Session.DisplayVersion.clear();
  LoadDeviceProfile(QString());
  RequestPageRebuild();

  btnConnect->setVisible(choice.escControls);
  for (QAction* a : {Export1, Import1, Print1})
    if (a) a->setEnabled(choice.escControls);
  if (choice.resetsChannelChecks) ResetChannelChecks();
  if (choice.settingsModeControls) {
    Channel->btnRead->setEnabled(true);
    Channel->btnWrite->setEnabled(false);
    Channel->rbChannel1->setChecked(true);
  }
}

void TfrmInterface::ESCSpeedController1Click() {
  ChooseDeviceKind(KindEntry::ESCSpeedController1);
}
void TfrmInterface::MotorChecker1Click() {
  ChooseDeviceKind(KindEntry::MotorChecker1);
}
void TfrmInterface::LCDProgramCard1Click() {
  ChooseDeviceKind(KindEntry::LCDProgramCard1);
}
void TfrmInterface::VORTELIN1Click() {
  ChooseDeviceKind(KindEntry::VORTELIN1);
}
void TfrmInterface::VORTELIN2Click() {
  ChooseDeviceKind(KindEntry::VORTELIN2);
}
void TfrmInterface::VORTELIN3Click() {
  ChooseDeviceKind(KindEntry::VORTELIN3);
}
void TfrmInterface::VORTELIN4Click() {
  ChooseDeviceKind(KindEntry::VORTELIN4);
}
void TfrmInterface::VORTELIN5Click() {
  ChooseDeviceKind(KindEntry::VORTELIN5);
}
