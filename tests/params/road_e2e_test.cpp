// The whole road of one request through the real main window against the
// simulated adapter and device personas, in virtual time: plug in, identify,
// first read, pages built and filled, edits through the widgets (with their
// link rules), write, factory default, a mode re-read, a device pulled
// mid-write and a language switch.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "app/IniFile.h"
#include "app/Lamp.h"
#include "app/NavList.h"
#include "app/TfrmInterface.h"
#include "app/TfrmProgress.h"
#include "app/Utils.h"
#include "app/WindowWidgets.h"
#include "device/Frames.h"
#include "device/HandlerScope.h"
#include "device/Identification.h"
#include "device/OperationGuard.h"
#include "params/ItemControls.h"
#include "params/Profile.h"
#include "sim/PersonaWindow.h"
#include "sim/Personas.h"
#include "sim/ScriptedPrompts.h"
#include "sim/SimDevice.h"
#include "sim/VirtualClock.h"
#include "tools/SpeedCalcPage.h"

using namespace frames;

namespace {

// A persona that lets a test look at the window while the device sends a
// settings block.
class ObservedPersona : public Persona {
 public:
  using Persona::Persona;
  std::function<void()> onSettingsRead;
  std::optional<std::vector<uint8_t>> readBlock(uint8_t code, const Frame& request) override {
    if (code == CmdReadSettings && onSettingsRead) onSettingsRead();
    return Persona::readBlock(code, request);
  }
};

// One change the user makes through a widget.
struct Edit {
  enum Kind { Combo, Track, Spin } kind;
  int item;
  double value;
};

// A byte of the written part that the edits change, at BlockValues + offset.
struct Changed {
  int offset;
  int value;
};

// A link rule the edits fire: its target's state after the connection and
// after the edits.
struct LinkCheck {
  int target;
  bool enabledBefore, visibleBefore;
  bool enabled, visible;
};

struct RoadRow {
  PersonaKind kind;
  std::vector<Edit> edits;
  std::vector<Changed> changed;
  std::vector<LinkCheck> links;
};

class RoadTest : public PersonaWindowTest<ObservedPersona> {
 protected:
  void open(PersonaKind kind) {
    w.reset();
    plugPersona(kind);
    api.attachWatcher(&watcher);
    makeWindow();
    arrive();
  }
  void makeWindow(const QByteArray& extraProfile = QByteArray()) {
    openWindow({.extraProfile = extraProfile, .withWatcher = true});
  }
  void tick() { w->Timer1Timer(); }

  template <typename T>
  T* widget(const QString& name) const {
    return qobject_cast<T*>(w->findChild<QWidget*>(name));
  }
  QComboBox* combo(int i) const { return widget<QComboBox>(QStringLiteral("cbItem%1").arg(i)); }
  QString text(const char* key) const { return w->LangIni->readString("common", w->LangKey(key), key); }
  QString lastDialog() const { return prompts.last("dialog").text; }
  int dialogs() const { return prompts.count("dialog"); }
  int minOf(int i) const {
    return w->Session.Profile.items[i].min == "0" ? 0 : w->Session.Profile.items[i].min.toInt();
  }

  // What the widgets say about the values of the device's items.
  void expectWidgetsShow(const std::vector<uint8_t>& block) {
    const DeviceFamily f = persona->family();
    const int supported = std::min(persona->itemCount(), w->Session.Profile.itemCount);
    int checked = 0;
    for (int i = 0; i < supported; ++i) {
      SCOPED_TRACE("item " + std::to_string(i));
      const int m = EffectiveMode(w->Session.Profile.items[i].mode);
      const int value = block[static_cast<size_t>(w->Session.Layout.BlockValues + i)];
      if (auto* cb = combo(i)) {
        const bool large = f == DeviceFamily::FamilyCarLarge || f == DeviceFamily::FamilyV4;
        const int shown = (large && m <= kModeCustomTenths) ? value - minOf(i) : value;
        // A value below the item's minimum has no entry of its own.
        if (shown >= 0) {
          EXPECT_EQ(cb->currentIndex(), shown);
        }
        ++checked;
      } else if (auto* bar = widget<TrackBar>(QStringLiteral("eItem%1").arg(i))) {
        EXPECT_EQ(bar->doubleValue(), value);
        EXPECT_EQ(widget<QLabel>(QStringLiteral("leItem%1").arg(i))->text(), QString::number(value));
        ++checked;
      }
      // The first 256-byte curve of the large car layout, in its hex box.
      if (f == DeviceFamily::FamilyCarLarge && i == firstCurve256()) {
        EXPECT_EQ(widget<QLineEdit>(QStringLiteral("eItem%1").arg(i))->text(),
                  BytesToHex(block.data() + w->Session.Layout.BlockValues + 32, 256));
        ++checked;
      }
    }
    EXPECT_GT(checked, 0);
  }
  int firstCurve256() const {
    for (int i = 0; i < w->Session.Profile.itemCount; ++i) {
      const int m = EffectiveMode(w->Session.Profile.items[i].mode);
      if (m == kModeBytes256Bars || m == kModeCurve256) return i;
    }
    return -1;
  }

  // The written part as the window would send it now.
  std::vector<uint8_t> collected() {
    w->CollectDeviceSettings();
    return std::vector<uint8_t>(
        w->Session.SettingsBlock + w->Session.Layout.BlockWriteStart,
        w->Session.SettingsBlock + w->Session.Layout.BlockWriteStart + w->Session.Layout.BlockWriteLength);
  }
  std::vector<uint8_t> writtenPart(const std::vector<uint8_t>& block) const {
    const BlockLayout l = persona->layout();
    return std::vector<uint8_t>(block.begin() + l.BlockWriteStart,
                                block.begin() + l.BlockWriteStart + l.BlockWriteLength);
  }

  void apply(const Edit& e) {
    const QString n = QString::number(e.item);
    switch (e.kind) {
      case Edit::Combo:
        ASSERT_TRUE(combo(e.item)) << e.item;
        ASSERT_TRUE(combo(e.item)->isEnabled()) << e.item;
        combo(e.item)->setCurrentIndex(static_cast<int>(e.value));
        break;
      case Edit::Track: {
        auto* bar = widget<TrackBar>("eItem" + n);
        ASSERT_TRUE(bar);
        bar->setDoubleValue(e.value);
        EXPECT_EQ(widget<QLabel>("leItem" + n)->text(), QString::number(e.value));
        break;
      }
      case Edit::Spin: {
        auto* spin = widget<QDoubleSpinBox>("eItem" + n);
        ASSERT_TRUE(spin);
        // Its combo chose the custom entry just before.
        EXPECT_TRUE(spin->isEnabled());
        spin->setValue(e.value);
        break;
      }
    }
  }
};

// Per family: the edits, the bytes they change (BlockValues + offset) and
// the link rules they fire. Airplane devices are not read at connection:
// their pages show the empty block until a write or a default.
const RoadRow kRows[] = {
    {PersonaKind::AirplaneTableA, {{Edit::Combo, 3, 2}, {Edit::Combo, 5, 3}}, {{3, 2}, {5, 3}}, {}},
    {PersonaKind::AirplaneTableB,
     // Governor mode "Normal" enables the governor gain, which is then edited.
     {{Edit::Combo, 6, 2}, {Edit::Combo, 7, 2}, {Edit::Combo, 1, 1}},
     {{6, 2}, {7, 2}, {1, 1}},
     {{7, false, true, true, true}}},
    {PersonaKind::CarLarge,
     // Running mode "Fwd/Rev/Brake" selects drag brake 0% and shows the
     // brake curve; the brake force bar moves to 40.
     {{Edit::Combo, 0, 1}, {Edit::Track, 9, 40}},
     {{0, 1}, {1, 0}, {9, 40}},
     {{8, true, false, true, true}}},
    {PersonaKind::V4,
     // Running mode "Forward" (stored with its minimum 1) enables the timing.
     {{Edit::Combo, 0, 0}, {Edit::Combo, 4, 2}, {Edit::Combo, 1, 1}, {Edit::Track, 3, 12}},
     {{0, 1}, {4, 2}, {1, 1}, {3, 12}},
     {{4, false, true, true, true}}},
    {PersonaKind::Standard,
     // The custom current limit: its entry, then 250 A in the spin box.
     {{Edit::Combo, 1, 3}, {Edit::Spin, 1, 250}, {Edit::Combo, 6, 0}},
     {{1, 3}, {16 + 2 * 1 + 1, 250}, {6, 0}},
     {}},
};

bool IsAirplane(PersonaKind k) {
  return k == PersonaKind::AirplaneTableA || k == PersonaKind::AirplaneTableB;
}

TEST_F(RoadTest, PlugInReadEditWriteAndDefaultPerFamily) {
  for (const RoadRow& row : kRows) {
    SCOPED_TRACE(PersonaName(row.kind));
    prompts.calls.clear();
    open(row.kind);
    EXPECT_FALSE(w->Circle1->lit());
    tick();

    // Identified, lamp green, pages built and filled, window usable.
    ASSERT_TRUE(w->Session.DeviceIdentified);
    EXPECT_EQ(w->Session.ControllerName, persona->controller());
    EXPECT_TRUE(w->Circle1->lit());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_EQ(w->ProgressForm, nullptr);
    EXPECT_GT(w->Session.Profile.tabCount, 0);
    EXPECT_FALSE(w->SoftwareTooOld);
    EXPECT_EQ(dialogs(), 0);
    EXPECT_TRUE(w->ListBox1->indexOf(w->ListBoxItem2) >= 0);
    const int mode = persona->currentMode();
    const std::vector<uint8_t> before = persona->block(mode);
    std::vector<std::vector<uint8_t>> allBefore;
    for (int m = 0; m < persona->modeCount(); ++m) allBefore.push_back(persona->block(m));

    // What the window shows is the device's memory (airplanes: not read).
    std::vector<uint8_t> shownImage;
    if (IsAirplane(row.kind)) {
      EXPECT_EQ(persona->reads, 0);
      for (int i = 0; i < 7; ++i) EXPECT_EQ(combo(i)->currentIndex(), 0) << i;
      shownImage = collected();
    } else {
      EXPECT_EQ(persona->reads, 1);
      expectWidgetsShow(before);
      shownImage = collected();
      EXPECT_EQ(shownImage, writtenPart(before));
    }

    // The rules hold once the pages are filled.
    for (const LinkCheck& l : row.links) {
      SCOPED_TRACE("link target before the edits " + std::to_string(l.target));
      ASSERT_TRUE(combo(l.target));
      EXPECT_EQ(combo(l.target)->isEnabled(), l.enabledBefore);
      EXPECT_EQ(!combo(l.target)->isHidden(), l.visibleBefore);
    }

    // Edits through the widgets.
    for (const Edit& e : row.edits) ASSERT_NO_FATAL_FAILURE(apply(e));
    for (const LinkCheck& l : row.links) {
      SCOPED_TRACE("link target " + std::to_string(l.target));
      ASSERT_TRUE(combo(l.target));
      EXPECT_EQ(combo(l.target)->isEnabled(), l.enabled);
      EXPECT_EQ(!combo(l.target)->isHidden(), l.visible);
    }

    // Write: the device's memory differs from what was shown exactly in the
    // edited bytes; other modes and bytes outside the written part keep.
    w->btnUpdateClick();
    EXPECT_EQ(lastDialog(), text("setting_succ"));
    EXPECT_EQ(persona->writes, 1);
    EXPECT_TRUE(w->btnUpdate->isEnabled());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_EQ(w->ProgressForm, nullptr);
    const BlockLayout l = persona->layout();
    std::map<int, int> expected;  // absolute offset -> value
    for (const Changed& c : row.changed) expected[l.BlockValues + c.offset] = c.value;
    for (int m = 0; m < persona->modeCount(); ++m) {
      const std::vector<uint8_t>& now = persona->block(m);
      for (int i = 0; i < static_cast<int>(now.size()); ++i) {
        const bool inWritten =
            m == mode && i >= l.BlockWriteStart && i < l.BlockWriteStart + l.BlockWriteLength;
        int want = allBefore[static_cast<size_t>(m)][static_cast<size_t>(i)];
        if (inWritten) want = shownImage[static_cast<size_t>(i - l.BlockWriteStart)];
        if (m == mode && expected.count(i)) want = expected[i];
        ASSERT_EQ(now[static_cast<size_t>(i)], want) << "mode " << m << " byte " << i;
      }
    }
    for (const auto& [at, value] : expected)
      EXPECT_NE(shownImage[static_cast<size_t>(at - l.BlockWriteStart)], value) << at;

    // Factory default: the device restores its block, which is read anew
    // and shown.
    const int reads = persona->reads;
    w->btnDefaultClick();
    EXPECT_EQ(lastDialog(), text("default_succ"));
    EXPECT_EQ(persona->reads, reads + 1);
    EXPECT_EQ(persona->block(mode), persona->factoryBlock(mode));
    if (IsAirplane(row.kind)) {
      for (int i = 0; i < 7; ++i)
        EXPECT_EQ(combo(i)->currentIndex(),
                  persona->factoryBlock(mode)[static_cast<size_t>(l.BlockValues + i)])
            << i;
    } else {
      expectWidgetsShow(persona->factoryBlock(mode));
    }
    EXPECT_EQ(collected(), writtenPart(persona->factoryBlock(mode)));
    EXPECT_TRUE(w->btnDefault->isEnabled());
    EXPECT_TRUE(w->Circle1->lit());
    EXPECT_TRUE(w->Session.DeviceIdentified);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_EQ(w->ProgressForm, nullptr);
  }
}

TEST_F(RoadTest, DevicePulledMidWriteReportsFailureAndLeavesTheWindowUsable) {
  const PersonaKind kinds[] = {PersonaKind::CarLarge, PersonaKind::Standard};
  for (PersonaKind kind : kinds) {
    SCOPED_TRACE(PersonaName(kind));
    prompts.calls.clear();
    open(kind);
    tick();
    ASSERT_TRUE(w->Session.DeviceIdentified);
    const std::string pulled = path;
    dev->onUnplug = [&, pulled] { api.unplug(pulled); };
    dev->addFault({SimFaultKind::Unplug, CmdWriteSettings, 1});
    combo(0)->setCurrentIndex(combo(0)->currentIndex() == 0 ? 1 : 0);

    w->btnUpdateClick();
    // The pages are rebuilt once the write handler has returned.
    EXPECT_TRUE(w->RebuildPending);
    settle();
    EXPECT_EQ(dialogs(), 1);
    EXPECT_EQ(lastDialog(), text("setting_fail"));
    EXPECT_FALSE(w->Session.DeviceIdentified);
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(w->ProgressForm, nullptr);
    EXPECT_FALSE(w->Circle1->lit());
    EXPECT_EQ(persona->writes, 0);
    // No adapter left: the empty profile, no parameter pages, first page.
    EXPECT_EQ(w->Session.Profile.tabCount, 0);
    EXPECT_FALSE(combo(0));
    EXPECT_FALSE(w->tabLayout1->isHidden());
    EXPECT_EQ(w->ListBox1->indexOf(w->ListBoxItem2), -1);
    EXPECT_FALSE(w->btnUpdate->isEnabled());
    EXPECT_FALSE(w->btnDefault->isEnabled());
    // Nothing runs against the pulled adapter; the buttons refuse.
    w->btnUpdateClick();
    w->btnDefaultClick();
    EXPECT_EQ(dialogs(), 1);
    // The window takes the device back when it is plugged in again.
    api.plug(pulled);
    tick();
    EXPECT_TRUE(w->Session.DeviceIdentified);
  }
}

TEST_F(RoadTest, ModeSelectorReadsThatModesBlock) {
  struct Row {
    PersonaKind kind;
    int maximum;  // of the progress dialog during the re-read
  };
  const Row rows[] = {{PersonaKind::CarLarge, 736}, {PersonaKind::V4, 240}, {PersonaKind::Standard, 240}};
  for (const Row& r : rows) {
    SCOPED_TRACE(PersonaName(r.kind));
    prompts.calls.clear();
    open(r.kind);
    tick();
    ASSERT_TRUE(w->Session.DeviceIdentified);
    auto* modeBox = widget<QComboBox>("cbMode");
    ASSERT_TRUE(modeBox);
    ASSERT_GE(modeBox->count(), 2);
    EXPECT_EQ(modeBox->currentIndex(), 0);
    int seenMaximum = -1;
    bool busyDuringRead = false;
    persona->onSettingsRead = [&] {
      seenMaximum = w->ProgressForm ? w->ProgressForm->ProgressBar1->maximum() : -1;
      busyDuringRead = w->Session.Busy && w->ModeSwitching;
    };

    modeBox->setCurrentIndex(1);
    EXPECT_EQ(persona->readModes.back(), 1);
    EXPECT_EQ(seenMaximum, r.maximum);
    EXPECT_TRUE(busyDuringRead);
    EXPECT_FALSE(w->Session.Busy);
    EXPECT_FALSE(w->ModeSwitching);
    EXPECT_EQ(w->ProgressForm, nullptr);
    EXPECT_EQ(modeBox->currentIndex(), 1);
    expectWidgetsShow(persona->block(1));
    EXPECT_EQ(widget<QLineEdit>("eName")->text(), "Sport");
    EXPECT_EQ(dialogs(), 0);

    // A re-read that fails, or cannot start, keeps the widgets of mode 1:
    // the selector goes back to mode 1 and says so, and an unedited write
    // then changes no mode's bytes.
    persona->onSettingsRead = nullptr;
    for (const bool refused : {false, true}) {
      SCOPED_TRACE(refused ? "refused: another operation holds the device" : "silent from the third chunk");
      std::vector<std::vector<uint8_t>> before;
      for (int m = 0; m < persona->modeCount(); ++m) before.push_back(persona->block(m));
      const int reads = persona->reads;
      const int shown = dialogs();
      {
        std::optional<OperationGuard> other;
        if (refused)
          other.emplace(*w, OperationKind::Scan);
        else
          dev->addFault({SimFaultKind::Silence, CmdReadSettings, 2, SimFault::kForGood});
        modeBox->setCurrentIndex(2 % modeBox->count());
      }
      dev->clearFaults();
      if (refused)
        EXPECT_EQ(persona->reads, reads);
      else
        EXPECT_GE(persona->reads, reads + 1);
      EXPECT_EQ(modeBox->currentIndex(), 1);
      expectWidgetsShow(persona->block(1));
      EXPECT_EQ(dialogs(), shown + 1);
      EXPECT_EQ(lastDialog(), text("mode_not_read"));
      EXPECT_FALSE(w->Session.Busy);
      EXPECT_EQ(w->ProgressForm, nullptr);
      EXPECT_TRUE(w->isEnabled());

      w->btnUpdateClick();
      EXPECT_EQ(lastDialog(), text("setting_succ"));
      for (int m = 0; m < persona->modeCount(); ++m) EXPECT_EQ(persona->block(m), before[m]) << "mode " << m;
    }
  }
}

// The device's mode number may be one the selector cannot show: the
// selector keeps it, marked. A mode read that fails brings the mark back
// with the selector, so a write still keeps the device's number.
TEST_F(RoadTest, AFailedModeReadKeepsAModeNumberTheSelectorCannotShow) {
  open(PersonaKind::CarLarge);
  persona->block(0)[static_cast<size_t>(persona->layout().BlockWriteStart)] = 9;
  tick();
  ASSERT_TRUE(w->Session.DeviceIdentified);
  auto* modeBox = widget<QComboBox>("cbMode");
  ASSERT_TRUE(modeBox);
  ASSERT_GE(modeBox->count(), 2);
  ASSERT_TRUE(IsKept(modeBox));
  const int shownIndex = modeBox->currentIndex();
  const QString tip = modeBox->toolTip();
  std::vector<std::vector<uint8_t>> before;
  for (int m = 0; m < persona->modeCount(); ++m) before.push_back(persona->block(m));

  dev->addFault({SimFaultKind::Silence, CmdReadSettings, 2, SimFault::kForGood});
  modeBox->setCurrentIndex(shownIndex == 1 ? 0 : 1);
  dev->clearFaults();
  EXPECT_EQ(modeBox->currentIndex(), shownIndex);
  EXPECT_TRUE(IsKept(modeBox));
  EXPECT_EQ(modeBox->toolTip(), tip);
  EXPECT_EQ(lastDialog(), text("mode_not_read"));

  w->btnUpdateClick();
  EXPECT_EQ(lastDialog(), text("setting_succ"));
  for (int m = 0; m < persona->modeCount(); ++m) EXPECT_EQ(persona->block(m), before[m]) << "mode " << m;

  // The factory block's mode number is one the selector shows: the mark
  // goes, and no mode read is said to have failed.
  const int shown = dialogs();
  w->btnDefaultClick();
  EXPECT_EQ(modeBox->currentIndex(),
            persona->factoryBlock(0)[static_cast<size_t>(persona->layout().BlockWriteStart)]);
  EXPECT_FALSE(IsKept(modeBox));
  EXPECT_EQ(dialogs(), shown + 1);
  EXPECT_EQ(lastDialog(), text("default_succ"));
}

TEST_F(RoadTest, ModeSelectorReadsWhileAnotherHandlerWaitsWhereTheButtonsRefuse) {
  // A page build re-reads the mode while its own handler scope is open; the
  // write and the default never run beside another waiting handler.
  open(PersonaKind::Standard);
  tick();
  ASSERT_TRUE(w->Session.DeviceIdentified);
  auto* modeBox = widget<QComboBox>("cbMode");
  ASSERT_TRUE(modeBox);
  ASSERT_GE(modeBox->count(), 2);
  const int reads = persona->reads;
  {
    HandlerScope waiting(*w);
    w->btnUpdateClick();
    w->btnDefaultClick();
    EXPECT_EQ(persona->writes, 0);
    EXPECT_EQ(persona->reads, reads);
    EXPECT_EQ(dialogs(), 0);
    modeBox->setCurrentIndex(1);
    EXPECT_EQ(persona->reads, reads + 1);
    EXPECT_EQ(persona->readModes.back(), 1);
    EXPECT_FALSE(w->Session.Busy);
  }
  // Pages waiting for their rebuild hold the selector back, on the mode the
  // fields hold.
  w->RebuildPending = true;
  modeBox->setCurrentIndex(0);
  EXPECT_EQ(persona->reads, reads + 1);
  EXPECT_EQ(modeBox->currentIndex(), 1);
  EXPECT_EQ(lastDialog(), text("mode_not_read"));
  w->RebuildPending = false;
}

TEST_F(RoadTest, LanguageSwitchWhileIdentifiedKeepsTheValues) {
  open(PersonaKind::CarLarge);
  tick();
  ASSERT_TRUE(w->Session.DeviceIdentified);
  auto snapshot = [this] {
    std::vector<QString> s;
    for (int i = 0; i < w->Session.Profile.itemCount; ++i) {
      const QString n = QString::number(i);
      if (auto* cb = combo(i))
        s.push_back(QStringLiteral("%1:%2/%3").arg(n).arg(cb->currentIndex()).arg(cb->count()));
      if (auto* bar = widget<TrackBar>("eItem" + n))
        s.push_back(n + "=" + QString::number(bar->doubleValue()));
      if (auto* hex = widget<QLineEdit>("eItem" + n); hex && IsCurveMode(w->Session.Profile.items[i].mode))
        s.push_back(n + "#" + hex->text());
    }
    return s;
  };
  const auto shown = snapshot();
  const QString caption = widget<QLabel>("lItem0")->text();
  QAction* other = w->Chinese1->isChecked() ? w->English1 : w->Chinese1;
  other->trigger();
  EXPECT_TRUE(other->isChecked());
  EXPECT_TRUE(w->Session.DeviceIdentified);
  EXPECT_NE(widget<QLabel>("lItem0")->text(), caption);
  EXPECT_EQ(snapshot(), shown);
  expectWidgetsShow(persona->block(persona->currentMode()));
}

TEST_F(RoadTest, NameBoxKeepsFourteenCharacters) {
  open(PersonaKind::Standard);
  tick();
  auto* name = widget<QLineEdit>("eName");
  ASSERT_TRUE(name);
  auto press = [&](Qt::Key key, const QString& t) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, t);
    QApplication::sendEvent(name, &down);
  };
  name->setText("ABCDEFGHIJKLMN");  // 14
  name->end(false);
  press(Qt::Key_O, "O");
  EXPECT_EQ(name->text(), "ABCDEFGHIJKLMNO");  // a 15th still goes in
  press(Qt::Key_P, "P");
  EXPECT_EQ(name->text(), "ABCDEFGHIJKLMN");  // then the next key cuts it
  press(Qt::Key_Q, "Q");
  EXPECT_EQ(name->text(), "ABCDEFGHIJKLMNQ");
}

TEST_F(RoadTest, FocusMovesTheCalloutAndShowsTheHelp) {
  open(PersonaKind::V4);
  tick();
  ASSERT_TRUE(w->Session.DeviceIdentified);
  auto helpText = [this] {
    QWidget* layout = w->Panel2->findChild<QWidget*>("helpLayout");
    auto* label = layout ? layout->findChild<QLabel*>() : nullptr;
    return label ? label->text() : QString();
  };
  struct Row {
    const char* widget;
    QString help;
  };
  const Row rows[] = {
      {"cbItem0", w->Session.Profile.items[0].ehelp}, {"eItem1", w->Session.Profile.items[1].ehelp},
      {"eItem3", w->Session.Profile.items[3].ehelp},  {"cbMode", w->Session.Profile.siteEHelp},
      {"eName", w->Session.Profile.siteEHelp},
  };
  w->English1->setChecked(true);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.widget);
    QWidget* target = w->findChild<QWidget*>(r.widget);
    ASSERT_TRUE(target);
    QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(target, &focus);
    EXPECT_EQ(helpText(), r.help);
    EXPECT_EQ(w->Panel2->calloutLength(), 11);
    EXPECT_EQ(w->Panel2->calloutOffset(), target->mapTo(w->Panel3, QPoint(0, 0)).y() - 5);
    EXPECT_EQ(w->Panel2->x(), -7);
    EXPECT_EQ(w->Panel2->width(), 226);
  }
  // The calculator's combo text box shows the calculator help (code 104).
  w->LangIni->writeString("common", w->LangKey("calc_help"), "How the calculator works");
  w->itemEnterFocus(w->SpeedCalc()->calcTextBox7);
  EXPECT_EQ(helpText(), "How the calculator works");
  EXPECT_EQ(w->Panel2->calloutLength(), 11);
  // A widget of another class: offset 0, help code 0.
  w->itemEnterFocus(widget<QLabel>("lItem2"));
  EXPECT_EQ(w->Panel2->calloutOffset(), 0);
  EXPECT_EQ(helpText(), w->Session.Profile.items[0].ehelp);
}

// The demonstration: each sample profile's pages without a device; the
// device operations refuse.
TEST_F(RoadTest, DemonstrationShowsEachSampleProfileWithoutADevice) {
  makeWindow();
  std::vector<QAction*> entries;
  for (QAction* a : w->Version1->actions())
    if (a->property("Tag").toInt() >= 3 && a->isVisible()) entries.push_back(a);
  ASSERT_GE(entries.size(), 5u);
  for (QAction* entry : entries) {
    const QString section = entry->property("Hint").toString();
    SCOPED_TRACE(section.toStdString());
    for (QAction* language : {w->English1, w->Chinese1}) {
      if (!entry->isChecked()) entry->trigger();
      language->trigger();
      ASSERT_TRUE(entry->isChecked());
      EXPECT_TRUE(w->Demo1->isChecked());
      EXPECT_FALSE(w->Session.DeviceIdentified);
      EXPECT_FALSE(w->Circle1->lit());
      EXPECT_EQ(w->Session.ControllerName, section);
      EXPECT_GT(w->Session.Profile.tabCount, 0);
      // Every page is offered and every shown item has its caption.
      EXPECT_GE(w->ListBox1->indexOf(w->ListBoxItem2), 1);
      int items = 0;
      for (int i = 0; i < w->Session.Profile.itemCount; ++i) {
        if (EffectiveMode(w->Session.Profile.items[i].mode) == kModeHidden) continue;
        auto* caption = widget<QLabel>(QStringLiteral("lItem%1").arg(i));
        if (!caption) continue;  // not on any page
        ++items;
        const ITEM& it = w->Session.Profile.items[i];
        EXPECT_EQ(caption->text(), language == w->Chinese1 ? it.cname : it.ename);
      }
      EXPECT_GT(items, 0);
      w->btnUpdateClick();
      w->btnDefaultClick();
      EXPECT_EQ(prompts.count("dialog"), 0);
      EXPECT_FALSE(w->Session.Busy);
    }
  }
  // Clicking the checked entry ends the demonstration.
  entries.back()->trigger();
  EXPECT_FALSE(w->Demo1->isChecked());
}

// A link text that cannot be read is shown like any failed handler; the
// pages are still built and the other rules of the chain are not applied.
TEST_F(RoadTest, UnreadableLinkRuleIsShownAndThePagesStillBuild) {
  makeWindow(
      "[BADLINK X1]\r\nname=Bad link\r\ndemo=1\r\ntab=1\r\nitem=3\r\n"
      "tab1_ename=Page\r\ntab1_group=0,1,2\r\n"
      "item1_ename=A\r\nitem1_mode=0\r\nitem1_evalue=a(*)|b\r\nitem1_cvalue=a(*)|b\r\nitem1_link=0,1,2,0|0,x,"
      "1,0\r\n"
      "item2_ename=B\r\nitem2_mode=0\r\nitem2_evalue=c|d\r\nitem2_cvalue=c|d\r\n"
      "item3_ename=C\r\nitem3_mode=0\r\nitem3_evalue=e|f\r\nitem3_cvalue=e|f\r\n");
  QAction* entry = nullptr;
  for (QAction* a : w->Version1->actions())
    if (a->property("Hint").toString() == "BADLINK X1") entry = a;
  ASSERT_TRUE(entry);
  entry->trigger();
  EXPECT_EQ(w->Session.Profile.tabCount, 1);
  ASSERT_TRUE(combo(2));
  EXPECT_FALSE(combo(2)->isEnabled());  // the good entry before the bad one
  EXPECT_GE(prompts.count("message"), 1);
  EXPECT_TRUE(prompts.last("message").text.contains("0,x,1,0"));
  EXPECT_FALSE(w->VersionSwitching);
  // The window goes on: the next change shows the error again, nothing else.
  const int messages = prompts.count("message");
  combo(0)->setCurrentIndex(1);
  EXPECT_TRUE(combo(2)->isEnabled());
  EXPECT_EQ(prompts.count("message"), messages + 1);
}

// Items that select one another in a long chain: the pages build and a
// selection runs down the whole chain through the real combos, each item
// once (running an item again at every link of the chain never ended).
TEST_F(RoadTest, LongChainOfSelectionRulesRunsThroughTheCombos) {
  constexpr int kItems = 30;
  QByteArray profile =
      "[CHAIN X1]\r\nname=Chain\r\ndemo=1\r\ntab=1\r\nitem=" + QByteArray::number(kItems) + "\r\ntab1_group=";
  for (int k = 0; k < kItems; ++k) profile += (k ? "," : "") + QByteArray::number(k);
  profile += "\r\ntab1_ename=Page\r\n";
  for (int k = 0; k < kItems; ++k) {
    const QByteArray key = "item" + QByteArray::number(k + 1);
    profile += key + "_ename=I" + QByteArray::number(k) + "\r\n" + key + "_mode=0\r\n" + key +
               "_evalue=a|b(*)\r\n" + key + "_cvalue=a|b(*)\r\n";
    if (k + 1 < kItems) profile += key + "_link=0,2," + QByteArray::number(k + 1) + ",0\r\n";
  }
  makeWindow(profile);
  QAction* entry = nullptr;
  for (QAction* a : w->Version1->actions())
    if (a->property("Hint").toString() == "CHAIN X1") entry = a;
  ASSERT_TRUE(entry);
  entry->trigger();
  ASSERT_TRUE(combo(kItems - 1));
  EXPECT_EQ(combo(kItems - 1)->currentIndex(), 1);
  // The build runs each item's rules once per pass over the items, not
  // once for every item before it in the chain.
  const long built = w->LinkRuleRuns();
  EXPECT_LE(built, 2 * kItems);
  combo(0)->setCurrentIndex(0);
  for (int k = 0; k < kItems; ++k) EXPECT_EQ(combo(k)->currentIndex(), 0) << k;
  EXPECT_LE(w->LinkRuleRuns() - built, kItems);
  EXPECT_EQ(prompts.count("message"), 0);
}

// Two items rule one target: Timing auto locks Timing value, Motor sensored
// locks both, Mode basic locks Timing and Motor. Whichever item reached
// Timing last, Timing's own rule applies after it: right after the pages
// are built, and after each selection.
TEST_F(RoadTest, TargetsOwnRuleAppliesLastAtTheBuildAndAfterSelections) {
  auto item = [](int n, const char* name, const char* entries, const char* link) {
    const QByteArray key = "item" + QByteArray::number(n + 1);
    QByteArray text = key + "_ename=" + name + "\r\n" + key + "_mode=0\r\n" + key + "_evalue=" + entries +
                      "\r\n" + key + "_cvalue=" + entries + "\r\n";
    if (*link) text += key + "_link=" + link + "\r\n";
    return text;
  };
  makeWindow(
      "[LOCKS X1]\r\nname=Locks\r\ndemo=1\r\ntab=1\r\nitem=4\r\ntab1_ename=Page\r\ntab1_group=0,1,2,3\r\n" +
      item(0, "Timing", "auto(*)|manual", "0,1,2,0") +
      item(1, "Motor", "sensorless(*)|sensored", "1,1,0,0|1,1,2,0") +
      item(2, "Timing value", "5|10(*)|15", "") + item(3, "Mode", "basic(*)|expert", "0,1,0,0|0,1,1,0"));
  QAction* entry = nullptr;
  for (QAction* a : w->Version1->actions())
    if (a->property("Hint").toString() == "LOCKS X1") entry = a;
  ASSERT_TRUE(entry);
  entry->trigger();
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(combo(k)) << k;
  EXPECT_FALSE(combo(2)->isEnabled());
  combo(3)->setCurrentIndex(1);  // expert
  EXPECT_TRUE(combo(0)->isEnabled());
  EXPECT_FALSE(combo(2)->isEnabled());
  combo(1)->setCurrentIndex(1);  // sensored
  EXPECT_FALSE(combo(2)->isEnabled());
  combo(1)->setCurrentIndex(0);
  EXPECT_TRUE(combo(0)->isEnabled());
  EXPECT_FALSE(combo(2)->isEnabled());
  EXPECT_EQ(prompts.count("message"), 0);
}

}  // namespace
