// Page navigation and the language / supported-device switch.
#include <QAction>
#include <QMenu>
#include <QTextBrowser>

#include "app/Lamp.h"
#include "app/NavList.h"
#include "app/Navigation.h"
#include "app/ScopeGuard.h"
#include "app/TfrmInterface.h"
#include "app/WindowWidgets.h"
#include "device/ChannelPage.h"
#include "tools/GovernorCalc.h"
#include "tools/GovernorPage.h"
#include "tools/RecorderPage.h"
#include "tools/SpeedCalcPage.h"

namespace {
ModuleMode ModuleModeOf(KindEntry entry) {
  switch (entry) {
    case KindEntry::VORTELIN1:
      return ModuleMode::Module1;
    case KindEntry::VORTELIN2:
      return ModuleMode::Module2;
    case KindEntry::VORTELIN3:
      return ModuleMode::Module3;
    case KindEntry::VORTELIN4:
      return ModuleMode::Module4;
    case KindEntry::VORTELIN5:
      return ModuleMode::Module5;
    default:
      return ModuleMode::None;
  }
}
}  // namespace

void TfrmInterface::ListBoxItemClick(QObject* sender) {
  const int tag = sender ? sender->property("Tag").toInt() : 0;
  web->move(800, web->y());
  const NavDecision d = navigate(tag, Session.ControllerName, ModuleModeOf(Session.DeviceMode));
  // A tool page is built the first time it is shown.
  if (d.page == 9) Recorder();
  if (d.page == 10) SpeedCalc();
  if (d.page == 11) Governor();
  QWidget* pages[] = {tabLayout1, tabLayout2, tabLayout3,  tabLayout4,  tabLayout5,  tabLayout6, tabLayout7,
                      tabLayout8, tabLayout9, tabLayout10, tabLayout11, tabLayout12, tabLayout13};
  for (int n = 1; n <= 13; ++n)
    if (pages[n - 1]) pages[n - 1]->setVisible(n == d.page);
  if (d.speedCalc) SpeedCalc()->UpdateSpeedCalc();
  Panel6->setVisible(d.helpVisible);
  Panel2->setCallout(0, 0);
  Panel2->setGeometry(4, Panel2->y(), 215, Panel2->height());
  if (d.governor) {
    Governor()->Open(Demo1->isChecked() ? kDemoMaxErpmK : MaxErpmKFromIdBlock(Session.IdBlock));
    ShowHelp(105);
  } else {
    ShowHelp(-1);
  }
}

void TfrmInterface::VersionClick(QObject* sender) {
  // Item handlers open no curve editors while the pages are rebuilt; the
  // flag is cleared again however this ends.
  FlagGuard switching(VersionSwitching);
  if (Session.ChannelScan) btnScanClick();
  int tag = sender ? sender->property("Tag").toInt() : 0;
  // A click on the checked language entry has just unchecked it.
  if (!Chinese1->isChecked() && !English1->isChecked()) (tag == 2 ? English1 : Chinese1)->setChecked(true);
  const QList<QAction*> entries = Version1->actions();
  if (tag <= 2) {
    // A language switch keeps the device chosen for the demonstration.
    for (int i = 2; i < entries.size(); ++i)
      if (entries[i]->isChecked()) {
        tag = entries[i]->property("Tag").toInt();
        break;
      }
  }
  // The pages a running operation fills or collects are replaced: it is
  // cancelled rather than reported as done.
  InterruptDeviceOperation();
  ApplyLanguage();
  if (tag < 3) {
    LoadDeviceProfile(QString());
  } else if (QAction* entry = entries.value(tag - 1)) {
    Demo1->setChecked(entry->isChecked());
    for (Lamp* lamp : {Circle1, Circle2}) {
      lamp->setAnimationEnabled(false);
      lamp->setFill(Lamp::darkColor());
    }
    Session.ControllerName.clear();
    Session.HardwareVersion.clear();
    Session.FirmwareVersion.clear();
    Session.DeviceIdentified = false;
    LoadDeviceProfile(entry->property("Hint").toString());
  }
  RequestPageRebuild();
  ListBox1->setItemIndex(0);
  ListBoxItemClick(ListBoxItem1);
  if (IsModuleSettingsMode(Session.DeviceMode)) Channel->reset();
}
