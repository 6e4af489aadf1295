// The window's adapter handling against the simulated HID layer: listing,
// choosing, opening, and what arrivals and removals do to the device state.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <memory>

#include "app/Lamp.h"
#include "app/TfrmInterface.h"
#include "device/Frames.h"
#include "device/TfrmHid.h"
#include "sim/PersonaWindow.h"
#include "sim/Personas.h"
#include "sim/ScriptedPrompts.h"
#include "sim/SimDevice.h"
#include "sim/VirtualClock.h"

using namespace frames;

namespace {

class AdapterWindowTest : public PersonaWindowTest<> {
 protected:
  AdapterWindowTest() : api(std::make_unique<SimHidApi>(scoped.clock)) {}
  // The window goes before the HID layer it has open.
  ~AdapterWindowTest() override { w.reset(); }

  void open() {
    QFile f(dir.filePath("lang.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[common]\nlang=eng\nautoupdate=0\n");
    f.close();
    api->attachWatcher(&watcher);
    // The watcher registered as the first activation does.
    ASSERT_NO_FATAL_FAILURE(
        openWindow({.freshLang = false, .keepTimer = true, .withWatcher = true, .hid = api.get()}));
    w->HidCtlDeviceArrival();
  }

  // The window as an identified device's operation leaves it.
  void startOperation() {
    w->Session.DeviceIdentified = true;
    w->Session.Busy = true;
  }

  // Rows start over on a fresh HID layer, so this one stands in for the
  // fixture's own.
  std::unique_ptr<SimHidApi> api;
};

}  // namespace

TEST_F(AdapterWindowTest, OneAdapterIsTakenAndForeignDevicesAreNotListed) {
  api->addForeign("/dev/hidraw0");
  api->addAdapter("/dev/hidraw1", true, "Box");
  api->addForeign("/dev/hidraw2", 0x10C4, 0x0001, "Other product of the same vendor");
  open();
  EXPECT_TRUE(watcher.started);
  ASSERT_EQ(w->DevListBox->count(), 1);
  EXPECT_EQ(w->DevListBox->item(0)->text(), "/dev/hidraw1    Box");
  EXPECT_EQ(prompts.count("dialog"), 0);
  EXPECT_EQ(w->Session.AdapterPath, "/dev/hidraw1");
  EXPECT_EQ(w->Session.AdapterProduct, "Box");
  EXPECT_NE(w->Session.DeviceHandle, nullptr);
  EXPECT_EQ(w->Session.InReportLength, 49);
  EXPECT_EQ(w->Session.OutReportLength, 65);
  EXPECT_EQ(w->DeviceList->size(), 1u);
  EXPECT_TRUE(w->Timer1->isActive());
  // The link answers through the opened adapter.
  ASSERT_TRUE(w->SendCommand(CmdHandshake));
  EXPECT_EQ(w->WaitAck(AckHandshake), 0);
}

TEST_F(AdapterWindowTest, ChooserAnswerPicksTheSlot) {
  struct Row {
    const char* what;
    std::function<int(QDialog*)> answer;
    std::string path;
  };
  auto dblClick = [](int row) {
    return [row](QDialog* d) {
      auto* hid = static_cast<TfrmHid*>(d);
      hid->HidList->setCurrentRow(row);
      hid->HidListDblClick();
      return d->result();
    };
  };
  const Row rows[] = {
      {"second line double-clicked", dblClick(1), "/dev/hidraw2"},
      {"first line double-clicked", dblClick(0), "/dev/hidraw1"},
      {"closed by the system",
       [](QDialog* d) {
         d->reject();
         return d->result();
       },
       "/dev/hidraw2"},
      {"no answer", [](QDialog*) { return 0; }, "/dev/hidraw1"},
      {"answer beyond the list", [](QDialog*) { return 40; }, "/dev/hidraw2"},
  };
  api->addAdapter("/dev/hidraw1", false, "LCD");
  api->addAdapter("/dev/hidraw2", true, "FS-link");
  // Each slot keeps its own report lengths; the chosen slot's are used.
  api->setReportLengths("/dev/hidraw2", 33, 41);
  open();
  for (const Row& r : rows) {
    QStringList lines;
    prompts.dialogs.push_back([&](QDialog* d) {
      auto* hid = static_cast<TfrmHid*>(d);
      for (int i = 0; i < hid->HidList->count(); ++i) lines << hid->HidList->item(i)->text();
      return r.answer(d);
    });
    watcher.fireArrived("/dev/hidraw1");
    EXPECT_EQ(w->Session.AdapterPath, r.path) << r.what;
    const bool second = r.path == "/dev/hidraw2";
    EXPECT_EQ(w->Session.InReportLength, second ? 33 : 49) << r.what;
    EXPECT_EQ(w->Session.OutReportLength, second ? 41 : 65) << r.what;
    EXPECT_EQ(lines,
              (QStringList{"/dev/hidraw1    LCD    LCD Program Box", "/dev/hidraw2    FS-link    VORTELIN"}))
        << r.what;
    EXPECT_NE(w->Session.DeviceHandle, nullptr) << r.what;
  }
}

TEST_F(AdapterWindowTest, MoreAdaptersThanSlotsAreNotOffered) {
  for (int i = 0; i < 14; ++i) api->addAdapter("/dev/hidraw" + std::to_string(10 + i), i % 2 == 1);
  int offered = 0;
  prompts.dialogs.push_back([&](QDialog* d) {
    offered = static_cast<TfrmHid*>(d)->HidList->count();
    return 12;
  });
  open();
  EXPECT_EQ(offered, TfrmInterface::kAdapterSlots);
  EXPECT_EQ(w->DevListBox->count(), TfrmInterface::kAdapterSlots);
  EXPECT_EQ(w->Session.AdapterPath, "/dev/hidraw21");
  EXPECT_NE(w->Session.DeviceHandle, nullptr);
}

TEST_F(AdapterWindowTest, OnlyTheAdapterSetChangingCancelsATransfer) {
  struct Row {
    const char* what;
    SimFaultKind fault;
    std::function<void()> event;
    bool survives;
  };
  const Row rows[] = {
      {"a mouse arrives", SimFaultKind::Arrival,
       [&] {
         api->addForeign("/dev/hidraw7");
         watcher.fireArrived("/dev/hidraw7");
       },
       true},
      {"a mouse is pulled", SimFaultKind::Arrival, [&] { api->unplug("/dev/hidraw0"); }, true},
      {"another adapter arrives", SimFaultKind::Arrival,
       [&] {
         api->addAdapter("/dev/hidraw8");
         prompts.dialogs.push_back([](QDialog*) { return 1; });
         watcher.fireArrived("/dev/hidraw8");
       },
       false},
      {"the open adapter is pulled", SimFaultKind::Unplug, [&] { watcher.fireRemoved("/dev/hidraw1"); },
       false},
  };
  for (const Row& r : rows) {
    // A fresh run for every row: one mouse and one adapter.
    w.reset();
    api = std::make_unique<SimHidApi>(scoped.clock);
    api->addForeign("/dev/hidraw0");
    SimDevice& dev = api->addAdapter("/dev/hidraw1");
    open();
    startOperation();
    dev.addFault({r.fault, CmdWriteSettings, 2});
    (r.fault == SimFaultKind::Arrival ? dev.onArrival : dev.onUnplug) = r.event;
    const std::vector<uint8_t> block(64, 0x42);
    EXPECT_EQ(w->SendBlock(CmdWriteSettings, block.data(), 0, 64), r.survives) << r.what;
    EXPECT_EQ(w->Session.Busy, r.survives) << r.what;
    EXPECT_EQ(dev.blocksWritten(CmdWriteSettings), r.survives ? 1 : 0) << r.what;
  }
}

TEST_F(AdapterWindowTest, PullingTheOnlyAdapterResetsEverything) {
  api->addAdapter("/dev/hidraw1");
  open();
  w->Session.ControllerName = "CAR_ESC";
  w->Session.DeviceIdentified = true;
  w->Circle1->setFill(Lamp::litColor());
  w->Circle2->setAnimationEnabled(true);
  w->Session.DeviceHead = KindMotorChecker.head;
  w->Session.DeviceTail = KindMotorChecker.tail;
  w->setEnabled(false);
  const int exitsBefore = api->exits;

  api->unplug("/dev/hidraw1");

  EXPECT_EQ(w->DevListBox->count(), 0);
  EXPECT_EQ(w->Session.DeviceHandle, nullptr);
  EXPECT_TRUE(w->Session.AdapterPath.empty());
  EXPECT_TRUE(w->Session.ControllerName.isEmpty());
  EXPECT_FALSE(w->Session.DeviceIdentified);
  EXPECT_EQ(w->Circle1->fill(), Lamp::darkColor());
  EXPECT_FALSE(w->Circle2->animationEnabled());
  // Only the channel module's modes move the borrowed 0xA6 back to 0xA8.
  EXPECT_EQ(w->Session.DeviceHead, KindMotorChecker.head);
  EXPECT_EQ(w->Session.DeviceTail, KindMotorChecker.tail);
  EXPECT_TRUE(w->isEnabled());
  EXPECT_FALSE(w->Timer1->isActive());
  EXPECT_GT(api->exits, exitsBefore);
  // With nothing listed the link refuses without touching the library.
  EXPECT_FALSE(w->SendCommand(CmdHandshake));
}

TEST_F(AdapterWindowTest, PullingTheOpenAdapterOpensTheOneLeft) {
  struct Row {
    const char* what;
    bool duringWrite;
  };
  for (const Row& r : {Row{"idle", false}, Row{"during a write", true}}) {
    SCOPED_TRACE(r.what);
    w.reset();
    api = std::make_unique<SimHidApi>(scoped.clock);
    Persona first(PersonaKind::Standard), second(PersonaKind::V4);
    SimDevice& dev1 = api->addAdapter("/dev/hidraw1");
    first.attach(dev1);
    second.attach(api->addAdapter("/dev/hidraw2"));
    prompts.dialogs.push_back([](QDialog*) { return 1; });  // the first adapter
    open();
    ASSERT_EQ(w->Session.AdapterPath, "/dev/hidraw1");
    w->Timer1Timer();
    ASSERT_TRUE(w->Session.DeviceIdentified);
    ASSERT_EQ(w->Session.ControllerName, first.controller());
    const int dialogs = prompts.count("dialog");

    if (r.duringWrite) {
      dev1.addFault({SimFaultKind::Unplug, CmdWriteSettings, 1});
      dev1.onUnplug = [&] { api->unplug("/dev/hidraw1"); };
      w->Session.Busy = true;
      const std::vector<uint8_t> block(64, 0x42);
      EXPECT_FALSE(w->SendBlock(CmdWriteSettings, block.data(), 0, 64));
    } else {
      api->unplug("/dev/hidraw1");
    }

    // The device state is reset and the adapter left is open, without
    // asking: it is the only one.
    EXPECT_FALSE(w->Session.DeviceIdentified);
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_TRUE(w->Session.ControllerName.isEmpty());
    EXPECT_EQ(w->Circle1->fill(), Lamp::darkColor());
    EXPECT_EQ(w->DevListBox->count(), 1);
    EXPECT_EQ(w->Session.AdapterPath, "/dev/hidraw2");
    EXPECT_NE(w->Session.DeviceHandle, nullptr);
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(prompts.count("dialog"), dialogs);
    // The next tick finds the device behind it.
    w->Timer1Timer();
    EXPECT_TRUE(w->Session.DeviceIdentified);
    EXPECT_EQ(w->Session.ControllerName, second.controller());
    EXPECT_TRUE(w->isEnabled());
    w.reset();  // before the personas go
  }
}

TEST_F(AdapterWindowTest, ResetReturnsTheModuleHeadOnlyInAChannelModuleMode) {
  struct Row {
    const char* kind;
    uint8_t headAfter;
  };
  for (const Row& row :
       {Row{"MotorChecker1", KindMotorChecker.head}, Row{"VORTELIN3", KindChannelModule.head},
        Row{"VORTELIN2", KindChannelModule.head}, Row{"ESCSpeedController1", KindMotorChecker.head}}) {
    if (!w) {
      api->addAdapter("/dev/hidraw1");
      open();
    }
    SCOPED_TRACE(row.kind);
    QAction* kind = w->findChild<QAction*>(row.kind);
    ASSERT_NE(kind, nullptr);
    kind->trigger();
    w->Session.DeviceHead = KindMotorChecker.head;
    w->Session.DeviceTail = KindMotorChecker.tail;
    api->unplug("/dev/hidraw1");
    EXPECT_EQ(w->Session.DeviceHead, row.headAfter);
    EXPECT_EQ(w->Session.DeviceTail, static_cast<uint8_t>((row.headAfter << 4) | (row.headAfter >> 4)));
    api->plug("/dev/hidraw1");
  }
}

TEST_F(AdapterWindowTest, FailedOpenLeavesNoReportLengths) {
  api->addAdapter("/dev/hidraw1");
  api->failOpen = true;
  open();
  EXPECT_EQ(w->DevListBox->count(), 1);
  EXPECT_EQ(w->Session.DeviceHandle, nullptr);
  EXPECT_EQ(w->Session.InReportLength, 0);
  EXPECT_EQ(w->Session.OutReportLength, 0);
  EXPECT_TRUE(w->Timer1->isActive());
  EXPECT_FALSE(w->SendCommand(CmdHandshake));
}

TEST_F(AdapterWindowTest, ReadFaultEndsTheTransferAndReopens) {
  SimDevice& dev = api->addAdapter("/dev/hidraw1");
  open();
  dev.setReadBlock(CmdIdentify, std::vector<uint8_t>(80, 7));
  dev.addFault({SimFaultKind::ReadFault, CmdIdentify, 1});
  startOperation();
  w->Session.ControllerName = "CAR_ESC";
  std::vector<uint8_t> out(kReceiveBuffer);
  const int opensBefore = api->opens;
  EXPECT_FALSE(w->ReceiveBlock(CmdIdentify, out.data(), false));
  EXPECT_FALSE(w->Session.Busy);
  EXPECT_TRUE(w->Session.ControllerName.isEmpty());
  EXPECT_EQ(api->opens, opensBefore + 1) << "the arrival pass opens the adapter again";
  EXPECT_NE(w->Session.DeviceHandle, nullptr);
}

TEST_F(AdapterWindowTest, AdaptersComingAndGoingWhileTheChooserShows) {
  // The chooser shows on a new arrival pass while the first adapter is open;
  // an adapter is pulled, or plugged, before it is answered.
  struct Row {
    const char* what;
    int adapters;         // plugged from the start
    std::string pulled;   // pulled while the chooser shows
    std::string plugged;  // plugged while the chooser shows
    int answer;           // its result then: a line + 1, or 0 to close it by the system
    int linesAfter;       // lines the chooser shows once the notice came
    std::string opened;   // the adapter open in the end
    int choosers;         // choosers shown on that arrival pass
  };
  const Row rows[] = {
      {"the second is pulled and its line picked", 2, "/dev/hidraw2", "", 2, 1, "/dev/hidraw1", 1},
      {"the open one is pulled and its line picked", 2, "/dev/hidraw1", "", 1, 1, "/dev/hidraw2", 1},
      {"the second is pulled and the chooser closed", 2, "/dev/hidraw2", "", 0, 1, "/dev/hidraw1", 1},
      {"the open one is pulled and the chooser closed", 2, "/dev/hidraw1", "", 0, 1, "/dev/hidraw2", 1},
      // Two are left: they are offered again, once, and the pick stands.
      {"the third of three is pulled and its line picked", 3, "/dev/hidraw3", "", 3, 2, "/dev/hidraw2", 2},
      {"the open one of three is pulled", 3, "/dev/hidraw1", "", 2, 2, "/dev/hidraw3", 1},
      {"a third is plugged and picked", 2, "", "/dev/hidraw3", 3, 3, "/dev/hidraw3", 1},
  };
  const PersonaKind kinds[] = {PersonaKind::Standard, PersonaKind::V4, PersonaKind::CarLarge};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    w.reset();
    api = std::make_unique<SimHidApi>(scoped.clock);
    std::vector<std::unique_ptr<Persona>> personas;
    std::map<std::string, QString> controllerAt;
    for (int i = 0; i < 3; ++i) {
      const std::string path = "/dev/hidraw" + std::to_string(i + 1);
      personas.push_back(std::make_unique<Persona>(kinds[i]));
      personas.back()->attach(api->addAdapter(path));
      controllerAt[path] = personas.back()->controller();
      if (i >= r.adapters) api->unplug(path);  // not yet: no watcher is attached
    }
    prompts.dialogs.push_back([](QDialog*) { return 1; });  // the first adapter
    open();
    w->Timer1Timer();
    ASSERT_TRUE(w->Session.DeviceIdentified);
    ASSERT_EQ(w->Session.AdapterPath, "/dev/hidraw1");
    const int dialogsBefore = prompts.count("dialog");

    int linesAfter = -1;
    prompts.dialogs.push_back([&](QDialog* d) {
      auto* hid = static_cast<TfrmHid*>(d);
      // The notice comes while the chooser shows.
      if (!r.pulled.empty()) api->unplug(r.pulled);
      if (!r.plugged.empty()) api->plug(r.plugged);
      linesAfter = hid->HidList->count();
      for (int i = 0; i < hid->HidList->count(); ++i)
        EXPECT_EQ(hid->HidList->item(i)->text().contains(QString::fromStdString(r.pulled)), r.pulled.empty());
      if (r.answer == 0) {
        d->reject();
        return d->result();
      }
      return r.answer;  // the click landed on the line as it was
    });
    // Should the adapters left be offered again, the second is taken.
    prompts.dialogs.push_back([](QDialog*) { return 2; });
    w->HidCtlDeviceArrival();

    EXPECT_EQ(linesAfter, r.linesAfter);
    EXPECT_EQ(prompts.count("dialog") - dialogsBefore, r.choosers);
    EXPECT_EQ(w->DevListBox->count(), r.adapters + (r.plugged.empty() ? 0 : 1) - (r.pulled.empty() ? 0 : 1));
    EXPECT_EQ(w->Session.AdapterPath, r.opened);
    EXPECT_NE(w->Session.DeviceHandle, nullptr);
    EXPECT_TRUE(w->Timer1->isActive());
    // The next tick finds the device behind the adapter taken.
    w->Timer1Timer();
    EXPECT_TRUE(w->Session.DeviceIdentified);
    EXPECT_EQ(w->Session.ControllerName, controllerAt[r.opened]);
    EXPECT_TRUE(w->isEnabled());
    prompts.dialogs.clear();
    w.reset();  // before the personas go
  }
}

TEST(AdapterChooser, LinesFollowTheAdaptersAndCloseWhenNoChoiceIsLeft) {
  QListWidget source;
  for (const char* p : {"/dev/hidraw1", "/dev/hidraw2", "/dev/hidraw3"}) {
    auto* line = new QListWidgetItem(QString(p) + "    FS-link", &source);
    line->setData(Qt::UserRole, QString(p));
  }
  TfrmHid chooser(&source, nullptr);
  chooser.show();
  auto lines = [&] {
    QStringList out;
    for (int i = 0; i < chooser.HidList->count(); ++i) out << chooser.HidList->item(i)->text();
    return out;
  };
  // Unchanged, any answer names a listed line.
  EXPECT_EQ(chooser.PickedAdapter(0), "/dev/hidraw1");
  EXPECT_EQ(chooser.PickedAdapter(9), "/dev/hidraw3");

  chooser.DropAdapter("/dev/hidraw9");  // not listed
  chooser.DropAdapter("/dev/hidraw2");
  chooser.AddAdapter("/dev/hidraw4    Box", "/dev/hidraw4");
  chooser.AddAdapter("/dev/hidraw4    Box", "/dev/hidraw4");  // told twice
  EXPECT_EQ(lines(),
            (QStringList{"/dev/hidraw1    FS-link    VORTELIN", "/dev/hidraw3    FS-link    VORTELIN",
                         "/dev/hidraw4    Box    LCD Program Box"}));
  EXPECT_TRUE(chooser.isVisible());
  // A result is a line as the chooser shows it; one beyond names a line gone.
  EXPECT_EQ(chooser.PickedAdapter(2), "/dev/hidraw3");
  EXPECT_EQ(chooser.PickedAdapter(4), "");
  EXPECT_EQ(chooser.PickedAdapter(0), "");

  chooser.DropAdapter("/dev/hidraw1");
  EXPECT_TRUE(chooser.isVisible());
  chooser.DropAdapter("/dev/hidraw4");
  // One line is no choice: the chooser closes with nothing picked.
  EXPECT_FALSE(chooser.isVisible());
  EXPECT_EQ(chooser.result(), 0);
}
