// The parameter pages on the main window: built from the shipped profiles,
// filled from the simulated devices' settings blocks and collected back.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <utility>
#include <vector>

#include "app/IniFile.h"
#include "app/NavList.h"
#include "app/TfrmInterface.h"
#include "app/Utils.h"
#include "params/ItemControls.h"
#include "params/MyThread.h"
#include "params/PagePlan.h"
#include "params/TfrmGraph.h"
#include "sim/PersonaWindow.h"
#include "sim/Personas.h"
#include "sim/ScriptedPrompts.h"
#include "sim/VirtualClock.h"
#include "tools/GovernorPage.h"
#include "tools/RecorderPage.h"
#include "tools/SpeedCalcPage.h"

namespace {

// Opens the main window over the shipped profiles with simulated device personas. The window w,
// the recorded prompts, the temporary dir and the scoped clock come from the base fixture.
class PagesWindow : public PersonaWindowTest<> {
 protected:
  VirtualClock& clock = scoped.clock;

  // The window works on a copy: its teardown saves lang.ini.
  void open(const QByteArray& extraProfile = QByteArray()) { openWindow({.extraProfile = extraProfile}); }

  // Sets the session up as if the persona had answered. The whole settings block is zeroed first,
  // so bytes past the persona's block 0 read as zero and not as values left from an earlier
  // persona.
  void identify(const Persona& p, bool identified) {
    w->Session.ControllerName = p.controller();
    w->Session.HardwareVersion = p.hardware();
    w->Session.FirmwareVersion = p.firmware();
    w->Session.Layout = p.layout();
    std::fill(std::begin(w->Session.SettingsBlock), std::end(w->Session.SettingsBlock), 0);
    const auto& block = p.block(0);
    std::copy(block.begin(), block.end(), std::begin(w->Session.SettingsBlock));
    w->Session.DeviceIdentified = identified;
  }

  template <typename T>
  T* item(const QString& name) const {
    return qobject_cast<T*>(w->findChild<QWidget*>(name));
  }
};

// The six personas every round-trip and widget test walks through.
const PersonaKind kPersonas[] = {PersonaKind::AirplaneTableA, PersonaKind::AirplaneTableB,
                                 PersonaKind::CarLarge,       PersonaKind::V4,
                                 PersonaKind::Standard,       PersonaKind::MotorChecker};

// Builds every persona's pages in both languages, with the device not identified. Each widget is
// checked against a plan made from the same profile, for its name, kind, position, tag and
// registration with PageItems.
TEST_F(PagesWindow, EveryItemOfTheSampleProfilesHasItsWidgets) {
  open();
  for (bool chinese : {true, false}) {
    (chinese ? w->Chinese1 : w->English1)->setChecked(true);
    for (PersonaKind kind : kPersonas) {
      const Persona p(kind);
      SCOPED_TRACE(p.controller().toStdString());
      identify(p, false);
      w->LoadDeviceProfile(QString());
      w->BuildParameterPages();
      const PagePlan plan = PlanPages(w->Session.Profile, chinese);
      ASSERT_EQ(static_cast<int>(plan.pages.size()), w->Session.Profile.tabCount);
      QSet<int> visibilityTargets;
      for (int i = 0; i < w->Session.Profile.itemCount; ++i)
        for (const QString& rule : ExpandValueList(w->Session.Profile.items[i].link)) {
          const QStringList f = SplitText(",", rule);
          if (f.size() == 4 && f[1] == "0") visibilityTargets.insert(f[2].toInt());
        }
      int built = 0;
      std::vector<std::pair<int, int>> order;  // index, mode
      for (const PlannedPage& page : plan.pages)
        for (const PlannedItem& it : page.items) {
          const QString n = it.suffix;
          // Hidden items get no widgets at all and no caption in PageItems.
          if (it.mode == kModeHidden) {
            EXPECT_FALSE(w->findChild<QWidget*>("lItem" + n));
            EXPECT_FALSE(w->PageItems.caption(it.index));
            continue;
          }
          ++built;
          order.emplace_back(it.index, it.mode);
          auto* label = item<QLabel>("lItem" + n);
          ASSERT_TRUE(label) << n.toStdString();
          EXPECT_EQ(label->text(), it.caption);
          EXPECT_EQ(label->textFormat(), Qt::PlainText);
          QWidget* value = w->findChild<QWidget*>("eItem" + n);
          auto* combo = item<QComboBox>("cbItem" + n);
          EXPECT_EQ(combo != nullptr, HasOptionCombo(it.mode)) << n.toStdString();
          if (combo) {
            EXPECT_EQ(combo->property("Tag").toInt(), it.index);
            EXPECT_EQ(combo->count(), it.entries.size());
            EXPECT_EQ(combo->currentIndex(), it.selected);
            // Combos sit 170 right of the row's x0, at the widget height of its row.
            EXPECT_EQ(combo->geometry().topLeft(), QPoint(it.x0 + 170, WidgetY(it.row)));
          }
          switch (it.mode) {
            case kModeCustomInt:
            case kModeCustomTenths:
              ASSERT_TRUE(qobject_cast<QDoubleSpinBox*>(value));
              // The custom spin starts disabled while the pages are built.
              EXPECT_FALSE(value->isEnabled());
              break;
            case kModeTrack5:
            case kModeTrack6:
              ASSERT_TRUE(qobject_cast<TrackBar*>(value));
              ASSERT_TRUE(item<QLabel>("leItem" + n));
              break;
            case kModeReadout:
              ASSERT_TRUE(qobject_cast<QLineEdit*>(value));
              break;
            case kModeOption:
              EXPECT_FALSE(value);
              break;
            default: {  // curve items
              auto* hex = qobject_cast<QLineEdit*>(value);
              ASSERT_TRUE(hex);
              // Hidden unless a visibility rule of another item shows it.
              if (!visibilityTargets.contains(it.index)) {
                EXPECT_TRUE(hex->isHidden());
              }
              EXPECT_EQ(hex->text(), it.curveHex);
              // The hex text holds two characters per curve byte.
              EXPECT_EQ(hex->text().size(), 2 * CurveBytes(it.mode));
            }
          }
          if (value) {
            EXPECT_EQ(value->property("Tag").toInt(), it.index);
          }
          // The handlers find by index exactly the widgets named for the item.
          EXPECT_EQ(w->PageItems.caption(it.index), label);
          EXPECT_EQ(w->PageItems.combo(it.index), combo);
          EXPECT_EQ(w->PageItems.value(it.index), value);
          EXPECT_EQ(w->PageItems.valueLabel(it.index), item<QLabel>("leItem" + n));
        }
      EXPECT_GT(built, 0);
      std::vector<std::pair<int, int>> registered;
      for (const auto& b : w->PageItems.builtItems()) registered.emplace_back(b.index, b.mode);
      // PageItems registers only the built items, and in the order the plan lists them, so hidden
      // ones leave no entry.
      EXPECT_EQ(registered, order);
      EXPECT_EQ(w->PageItems.modeCombo(), item<QComboBox>("cbMode"));
      EXPECT_EQ(w->PageItems.nameBox(), item<QLineEdit>("eName"));
      // The mode combo exists only when the profile enables the site mode, and it and the name box
      // share tag 99 apart from the item indexes.
      EXPECT_EQ(w->findChild<QWidget*>("cbMode") != nullptr, w->Session.Profile.siteEnabled);
      if (auto* mode = item<QComboBox>("cbMode")) {
        EXPECT_EQ(mode->property("Tag").toInt(), 99);
        EXPECT_EQ(item<QLineEdit>("eName")->property("Tag").toInt(), 99);
      }
    }
  }
}

// With each persona identified, building the pages also shows its block. Collecting the widgets
// back must leave every byte of the write range as it was, and no prompt may appear.
TEST_F(PagesWindow, ShowAndCollectRoundTripPerDevice) {
  open();
  for (PersonaKind kind : kPersonas) {
    const Persona p(kind);
    SCOPED_TRACE(p.controller().toStdString());
    identify(p, true);
    w->LoadDeviceProfile(QString());
    const size_t before = prompts.calls.size();
    w->BuildParameterPages();  // shows the block as well
    EXPECT_FALSE(w->SoftwareTooOld);
    EXPECT_EQ(prompts.calls.size(), before);
    EXPECT_EQ(w->ListBox1->itemIndex(), 1);

    // Widgets show the device's values.
    const BlockLayout l = p.layout();
    // Outside the airplane family the block holds each item's highest entry at BlockMax + i, so
    // each combo has that value plus one entries.
    if (p.family() != DeviceFamily::FamilyAirplane) {
      for (int i = 0; i < std::min(p.itemCount(), w->Session.Profile.itemCount); ++i) {
        auto* combo = item<QComboBox>(QStringLiteral("cbItem%1").arg(i));
        if (!combo) continue;
        EXPECT_EQ(combo->count(), p.block(0)[static_cast<size_t>(l.BlockMax + i)] + 1) << i;
      }
    }
    if (auto* name = item<QLineEdit>("eName")) {
      EXPECT_EQ(name->text(), "Race");
    }

    const std::vector<uint8_t> shown(std::begin(w->Session.SettingsBlock),
                                     std::end(w->Session.SettingsBlock));
    // Byte-for-byte check of the write range only; bytes outside it are not compared.
    w->CollectDeviceSettings();
    for (int at = l.BlockWriteStart; at < l.BlockWriteStart + l.BlockWriteLength; ++at)
      EXPECT_EQ(w->Session.SettingsBlock[at], shown[static_cast<size_t>(at)]) << "byte " << at;
  }
}

// On the large car, the curve edits show 128 bytes at V + 544 and 256 bytes each at V + 32 and V +
// 288. Only the combo and the track bar changed here may alter the block when it is collected.
TEST_F(PagesWindow, LargeCarFirstPageCurvesAndOneEdit) {
  open();
  const Persona p(PersonaKind::CarLarge);
  identify(p, true);
  w->LoadDeviceProfile(QString());
  w->BuildParameterPages();
  EXPECT_TRUE(w->tabLayout2->isVisibleTo(w->Panel3));
  const int V = p.layout().BlockValues;
  // The RPM curve (item 6) and the two 256-byte curves (items 7 and 8).
  EXPECT_EQ(item<QLineEdit>("eItem6")->text(), BytesToHex(w->Session.SettingsBlock + V + 544, 128));
  EXPECT_EQ(item<QLineEdit>("eItem7")->text(), BytesToHex(w->Session.SettingsBlock + V + 32, 256));
  EXPECT_EQ(item<QLineEdit>("eItem8")->text(), BytesToHex(w->Session.SettingsBlock + V + 288, 256));
  // Item 3 stores its index offset by 1.
  auto* punch = item<QComboBox>("cbItem3");
  EXPECT_EQ(punch->currentIndex(), p.block(0)[static_cast<size_t>(V + 3)] - 1);
  // Entry 0 of item 3 is stored as 1, per its offset of one.
  punch->setCurrentIndex(0);
  auto* bar = item<TrackBar>("eItem9");
  bar->setDoubleValue(77);
  const std::vector<uint8_t> before(std::begin(w->Session.SettingsBlock), std::end(w->Session.SettingsBlock));
  w->CollectDeviceSettings();
  std::vector<int> changed;
  for (int at = 0; at < static_cast<int>(before.size()); ++at)
    if (w->Session.SettingsBlock[at] != before[static_cast<size_t>(at)]) changed.push_back(at);
  // Exactly the two bytes behind the changed widgets differ; every curve and untouched item writes
  // back what it showed.
  EXPECT_EQ(changed, (std::vector<int>{V + 3, V + 9}));
  EXPECT_EQ(w->Session.SettingsBlock[V + 3], 1);
  EXPECT_EQ(w->Session.SettingsBlock[V + 9], 77);
}

TEST_F(PagesWindow, DeviceNewerThanProfileIsReportedAndBlocksTheWrite) {
  open();
  Persona p(PersonaKind::CarLarge);
  identify(p, true);
  // The persona normally holds 12 here, as restored below, so 14 is read as a device newer than
  // the profile.
  w->Session.SettingsBlock[p.layout().BlockCount + 1] = 14;  // one more than the profile's "max"
  // Enabled first, so that building the pages visibly disables the update button.
  w->btnUpdate->setEnabled(true);
  w->LoadDeviceProfile(QString());
  w->BuildParameterPages();
  EXPECT_TRUE(w->SoftwareTooOld);
  EXPECT_FALSE(w->btnUpdate->isEnabled());
  EXPECT_EQ(w->ListBox1->itemIndex(), 0);
  EXPECT_EQ(prompts.count("dialog"), 1);

  // The next show without the surplus clears the state.
  w->Session.SettingsBlock[p.layout().BlockCount + 1] = 12;
  w->ShowDeviceSettings();
  EXPECT_FALSE(w->SoftwareTooOld);
}

// The ini numbers items from 1, so itemN there is index N - 1 in the plan. The counts are clamped
// to 6 tabs and 40 items, and maxnode to 16. Indexes 1, 2 and 3 are malformed, index 7 has a zero
// step, and 60 lies past the items, so none of them get widgets. Index 6 has mode 99 yet still
// gets a combo.
TEST_F(PagesWindow, MalformedProfileBuildsWhatIsSound) {
  open(
      QByteArrayLiteral("[BAD_ESC]\r\nname=bad\r\ndemo=0\r\ntab=9\r\nitem=99\r\nmax=99\r\nsite_enabled=1\r\n"
                        "tab1_group=0,1,,x,1,2,3,4,5,60,-3,\r\ntab2_group=-,6,7,\r\n"
                        "item1_mode=0\r\nitem1_evalue=A|B\r\nitem1_cvalue=A|B\r\n"
                        "item2_mode=5\r\nitem2_evalue=Only\r\nitem2_cvalue=Only\r\n"
                        "item3_mode=0\r\nitem3_evalue=1-5\r\nitem3_cvalue=1-5\r\n"
                        "item4_mode=1\r\nitem4_evalue=1|C\r\nitem4_cvalue=1|C\r\nitem4_mincustom=zz\r\n"
                        "item5_mode=11\r\nitem5_maxnode=500\r\nitem5_evalue=D|C\r\nitem5_cvalue=D|C\r\n"
                        "item6_mode=9\r\nitem6_evalue=D|C\r\nitem6_cvalue=D|C\r\n"
                        "item7_mode=99\r\nitem7_evalue=x|y\r\nitem7_cvalue=x|y\r\n"
                        "item8_mode=6\r\nitem8_evalue=0-10/0\r\nitem8_cvalue=0-10/0\r\n"));
  w->LoadDeviceProfile("BAD_ESC");
  EXPECT_EQ(w->Session.Profile.tabCount, 6);
  EXPECT_EQ(w->Session.Profile.itemCount, 40);
  EXPECT_EQ(w->Session.Profile.items[4].maxnode, 16);
  w->BuildParameterPages();
  EXPECT_TRUE(w->isEnabled());
  for (const char* name : {"cbItem0", "cbItem4", "eItem4", "cbItem5", "eItem5", "cbItem6", "cbMode"})
    EXPECT_TRUE(w->findChild<QWidget*>(name)) << name;
  for (const char* name : {"lItem1", "lItem2", "lItem3", "lItem60", "eItem7"})
    EXPECT_FALSE(w->findChild<QWidget*>(name)) << name;
  // The surviving rows follow each other without gaps.
  EXPECT_EQ(item<QComboBox>("cbItem0")->y(), WidgetY(2));
  EXPECT_EQ(item<QComboBox>("cbItem4")->y(), WidgetY(3));
}

// Runs the profile worker three times on a profile with an about icon, each time waiting for the
// previous run and clearing the loaded flag. The icon must reach tabImage1 in every round.
TEST_F(PagesWindow, WorkerHandsOverWithoutADeadlock) {
  QImage icon(8, 8, QImage::Format_RGB32);
  icon.fill(Qt::red);
  ASSERT_TRUE(icon.save(dir.filePath("about.png")));
  open(
      QByteArrayLiteral("[ICON_ESC]\r\nabouticon=about.png\r\ntab=1\r\nitem=2\r\n"
                        "item1_mode=0\r\nitem1_evalue=A|B\r\nitem2_mode=0\r\n"));
  w->Session.ControllerName = "ICON_ESC";
  w->Session.HardwareVersion = "H1";
  w->Session.FirmwareVersion = "1.0";
  w->tabImage1->clear();
  // The clock here serves no window events: the wait itself must run the
  // worker's icon step.
  for (int round = 0; round < 3; ++round) {
    w->WaitForProfileThread();
    w->Session.ProfileLoaded.store(false);
    w->ProfileThread = w->NewProfileWorker(false);
    while (!w->ProfileReady()) clock.pump();
    EXPECT_EQ(w->Session.Profile.itemCount, 2);
    EXPECT_FALSE(w->tabImage1->pixmap().isNull());
  }
  // A main-thread load lets a running worker finish first, so the worker
  // cannot overwrite what the main thread loads.
  w->Session.ProfileLoaded.store(false);
  // The worker is created here but not started; the main-thread load below must end it and leave
  // ProfileThread empty.
  w->WaitForProfileThread();
  w->ProfileThread = w->NewProfileWorker(false);
  w->LoadDeviceProfile("BOAT_ESC BT-200 1.");
  EXPECT_FALSE(w->ProfileThread);
  EXPECT_TRUE(w->Session.ProfileLoaded.load());
  EXPECT_EQ(w->Session.Profile.itemCount, 11);
  // The main-thread load also takes its argument as the controller name.
  EXPECT_EQ(w->Session.ControllerName, "BOAT_ESC BT-200 1.");
}

// A reset may clear the identity while the worker still loads: the worker
// keeps the identity it was started for.
TEST_F(PagesWindow, WorkerLoadsTheIdentityItWasStartedFor) {
  open();
  w->Session.ControllerName = "BOAT_ESC";
  w->Session.HardwareVersion = "BT-200";
  w->Session.FirmwareVersion = "1.5";
  w->WaitForProfileThread();
  w->Session.ProfileLoaded.store(false);
  // The worker is made while the identity is set and started only after it is cleared. It still
  // loads the eleven-item boat profile, so it must keep the identity it was given when made.
  w->ProfileThread = w->NewProfileWorker(true);
  w->Session.ControllerName.clear();
  w->Session.HardwareVersion.clear();
  w->Session.FirmwareVersion.clear();
  w->ProfileThread->start();
  while (!w->ProfileReady()) clock.pump();
  EXPECT_EQ(w->Session.Profile.itemCount, 11);
  EXPECT_GT(w->Session.Profile.tabCount, 0);
}

// The demonstration of the sample car builds four parameter pages between the about and firmware
// items. The readouts show zero, and disabling the items must not move the curve combos off their
// entry.
TEST_F(PagesWindow, DemonstrationShowsPagesAndZeroReadouts) {
  open();
  w->Demo1->setChecked(true);
  w->LoadDeviceProfile("CAR_ESC VQ45-SD-01 3.1");
  w->BuildParameterPages();
  EXPECT_EQ(w->ListBox1->count(), 1 + 4 + 1);  // about, four pages, firmware
  EXPECT_EQ(w->ListBox1->item(5), w->ListBoxItem8);
  EXPECT_TRUE(item<QLineEdit>("eItem13")->text().startsWith("0 "));
  EXPECT_TRUE(item<QLineEdit>("eItem16")->text().startsWith("0 "));
  // Items disabled as after a lost device: the curve combos keep their
  // selection (a later write would otherwise send the last entry).
  auto* curve = item<QComboBox>("cbItem7");
  const int selected = curve->currentIndex();
  // Starting away from the last entry means a selection change would be seen.
  ASSERT_NE(selected, curve->count() - 1);
  w->SetItemsEnabled(false);
  EXPECT_FALSE(item<QComboBox>("cbItem0")->isEnabled());
  EXPECT_EQ(curve->currentIndex(), selected);
  EXPECT_FALSE(item<QLineEdit>("eItem7")->isEnabled());
}

// With the shipped lang.ini and no device, every sample profile of the
// supported-devices menu opens in the demonstration, in the ESC and the
// motor-checker kind, and every navigation item it offers shows its page:
// together they reach the parameter, firmware, recorder, speed-calculator
// and governor pages.
TEST_F(PagesWindow, DemonstrationOpensEveryPageOfEverySampleProfile) {
  open();
  ASSERT_TRUE(w->MotorChecker1->isVisible());
  // The parameter pages are built anew for each profile.
  auto visiblePage = [&] {
    QWidget* pages[] = {w->tabLayout1,  w->tabLayout2,  w->tabLayout3, w->tabLayout4, w->tabLayout5,
                        w->tabLayout6,  w->tabLayout7,  w->tabLayout8, w->tabLayout9, w->tabLayout10,
                        w->tabLayout11, w->tabLayout12, w->tabLayout13};
    int shown = 0;
    for (int n = 1; n <= 13; ++n)
      if (pages[n - 1] && !pages[n - 1]->isHidden()) shown = n;
    return shown;
  };
  QSet<int> reached;
  int profiles = 0;
  // Both kinds are walked through every visible sample entry of the devices menu. Triggering an
  // entry starts the demonstration and triggering it again ends it.
  for (QAction* kind : {w->MotorChecker1, w->ESCSpeedController1}) {
    kind->trigger();
    ASSERT_TRUE(kind->isChecked());
    for (QAction* entry : w->Version1->actions()) {
      if (entry == w->Demo1 || entry->isSeparator() || !entry->isVisible()) continue;
      const QString section = entry->property("Hint").toString();
      SCOPED_TRACE(section.toStdString());
      ASSERT_FALSE(entry->isChecked());
      entry->trigger();
      ASSERT_TRUE(w->Demo1->isChecked());
      ++profiles;
      const bool esc = kind == w->ESCSpeedController1;
      // Every page of the profile is offered in the ESC kind.
      for (int k = 0; k < 6; ++k) {
        NavItem* page = std::array<NavItem*, 6>{w->ListBoxItem2, w->ListBoxItem3, w->ListBoxItem4,
                                                w->ListBoxItem5, w->ListBoxItem6, w->ListBoxItem7}[k];
        // ListBoxItem2 to ListBoxItem7 stand for parameter pages 1 to 6, and they are in the list
        // only in the ESC kind and only up to the profile's tab count.
        EXPECT_EQ(page->list() == w->ListBox1, esc && k < w->Session.Profile.tabCount) << "page " << k + 1;
      }
      for (int i = 0; i < w->ListBox1->count(); ++i) {
        // Every navigation item must show some page; the set of pages shown is checked once all
        // profiles have run.
        w->ListBoxItemClick(w->ListBox1->item(i));
        const int shown = visiblePage();
        EXPECT_NE(shown, 0) << "navigation item " << i;
        reached.insert(shown);
      }
      entry->trigger();  // the demonstration ends
      ASSERT_FALSE(w->Demo1->isChecked());
    }
  }
  EXPECT_GE(profiles, 12);
  // Layouts 6, 7, 12 and 13 are not required to show up.
  for (int page : {1, 2, 3, 4, 5, 8, 9, 10, 11}) EXPECT_TRUE(reached.contains(page)) << "tabLayout" << page;
}

// The sample car ESC's RPM curve opens editable in the demonstration: its
// lock comes from the curve-end item (nothing locked by default) and it
// takes as many points as it opens with.
TEST_F(PagesWindow, SampleRpmCurveOpensUnlocked) {
  open();
  w->Demo1->setChecked(true);
  w->LoadDeviceProfile("CAR_ESC VQ45-SD-01 3.1");
  w->BuildParameterPages();
  auto* lock = item<QComboBox>("cbItem12");
  ASSERT_TRUE(lock);
  // Entry 64 of the curve-end item sets the curve's lock index to 64.
  EXPECT_EQ(lock->currentIndex(), 64);
  auto* curve = item<QComboBox>("cbItem6");
  ASSERT_TRUE(curve);
  bool opened = false;
  // The queued handler checks the graph dialog that the combo opens and returns 0 to close it.
  prompts.dialogs.push_back([&](QDialog* d) {
    auto* g = qobject_cast<TfrmGraph*>(d);
    EXPECT_TRUE(g);
    if (!g) return 0;
    opened = true;
    EXPECT_EQ(g->Curve.LockIndex, 64);
    EXPECT_EQ(g->Curve.PointCount, 64);
    EXPECT_GE(g->Curve.PointLimit, g->Curve.PointCount);
    // A point below the lock takes the value pressed.
    g->Curve.leftPress(16 + 8 * 20, 270 - 100);
    EXPECT_EQ(g->Curve.CurveValues[20], 100);
    return 0;
  });
  // Picking the last entry of the curve combo opens the graph dialog.
  curve->setCurrentIndex(curve->count() - 1);
  EXPECT_TRUE(opened);
}

}  // namespace
