// The item widgets as a user meets them, through the real window against
// the simulated device: values a widget cannot show are kept and marked,
// what the device's block cannot store is disabled and logged once, limits
// no byte holds get no row, the wheel leaves unfocused widgets alone,
// captions are never cut, and the navigation keeps its stated order.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "app/IniFile.h"
#include "app/NavList.h"
#include "app/TfrmInterface.h"
#include "params/ItemControls.h"
#include "params/PagePlan.h"
#include "params/Profile.h"
#include "sim/PersonaWindow.h"

namespace {

// Collects the window's warnings while a test runs.
class WarningLog {
 public:
  WarningLog() {
    current_ = this;
    previous_ = qInstallMessageHandler(&WarningLog::handle);
  }
  ~WarningLog() {
    qInstallMessageHandler(previous_);
    current_ = nullptr;
  }
  int count(const QString& part) const {
    int n = 0;
    for (const QString& line : lines)
      if (line.contains(part)) ++n;
    return n;
  }
  QStringList lines;

 private:
  static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (current_ && type == QtWarningMsg) current_->lines << text;
  }
  static inline WarningLog* current_ = nullptr;
  QtMessageHandler previous_ = nullptr;
};

class ItemWidgetsTest : public PersonaWindowTest<> {
 protected:
  void open(PersonaKind kind, const QByteArray& extraProfile = QByteArray()) {
    w.reset();
    plugPersona(kind);
    ASSERT_NO_FATAL_FAILURE(openWindow({.extraProfile = extraProfile, .language = &TfrmInterface::English1}));
    w->HidCtlDeviceArrival();
  }
  template <typename T>
  T* widget(const QString& name) const {
    return qobject_cast<T*>(w->findChild<QWidget*>(name));
  }
  QComboBox* combo(int i) const { return widget<QComboBox>(QStringLiteral("cbItem%1").arg(i)); }
  std::vector<uint8_t> collected() {
    w->CollectDeviceSettings();
    return std::vector<uint8_t>(
        w->Session.SettingsBlock,
        w->Session.SettingsBlock + w->Session.Layout.BlockWriteStart + w->Session.Layout.BlockWriteLength);
  }
};

// An option value off the list and a track value off the bar are shown by a
// stand-in, marked, and written back as the device sent them until the user
// changes the widget.
TEST_F(ItemWidgetsTest, ValueAWidgetCannotShowIsKeptUntilTheUserChangesIt) {
  plugPersona(PersonaKind::CarLarge);
  const BlockLayout l = persona->layout();
  std::vector<uint8_t>& memory = persona->block(0);
  memory[static_cast<size_t>(l.BlockMax + 0)] = 2;       // three entries
  memory[static_cast<size_t>(l.BlockValues + 0)] = 3;    // one past the list
  memory[static_cast<size_t>(l.BlockValues + 10)] = 77;  // the bar goes 0..10
  const int before = l.BlockValues + 0, bar = l.BlockValues + 10;
  ASSERT_TRUE(copyShippedLang());
  w = std::make_unique<TfrmInterface>(env());
  w->Timer1->stop();
  w->HidCtlDeviceArrival();
  w->Timer1Timer();
  ASSERT_TRUE(w->Session.DeviceIdentified);

  auto* running = combo(0);
  auto* brake = widget<TrackBar>("eItem10");
  ASSERT_TRUE(running && brake);
  EXPECT_TRUE(IsKept(running));
  EXPECT_TRUE(running->toolTip().contains("3")) << running->toolTip().toStdString();
  EXPECT_TRUE(IsKept(brake));
  EXPECT_TRUE(brake->toolTip().contains("77"));
  // Values the widgets show exactly carry no mark.
  EXPECT_FALSE(IsKept(combo(1)));
  EXPECT_TRUE(combo(1)->toolTip().isEmpty());

  std::vector<uint8_t> out = collected();
  EXPECT_EQ(out[static_cast<size_t>(before)], 3);
  EXPECT_EQ(out[static_cast<size_t>(bar)], 77);

  // The user's choice is written, and the mark goes.
  running->setCurrentIndex(2);
  brake->setDoubleValue(4);
  EXPECT_FALSE(IsKept(running));
  EXPECT_TRUE(running->toolTip().isEmpty());
  EXPECT_FALSE(IsKept(brake));
  out = collected();
  EXPECT_EQ(out[static_cast<size_t>(before)], 2);
  EXPECT_EQ(out[static_cast<size_t>(bar)], 4);
}

// What the standard block cannot store is disabled for good (also by the
// rules and a re-enable), never written, and logged once per build.
TEST_F(ItemWidgetsTest, WhatTheBlockCannotStoreIsDisabledAndLoggedOnce) {
  WarningLog log;
  open(PersonaKind::Standard);
  w->Timer1Timer();
  ASSERT_TRUE(w->Session.DeviceIdentified);
  // The boat profile: RPM table (item 4), pump curve (6), throttle curve
  // (8) and the beep volume bar (11).
  for (const char* item : {"item 4's curve", "item 6's curve", "item 8's curve", "item 11 is a track bar"})
    EXPECT_EQ(log.count(item), 1) << item;
  auto* volume = widget<TrackBar>("eItem10");
  auto* pump = widget<QLineEdit>("eItem5");
  ASSERT_TRUE(volume && pump);
  EXPECT_FALSE(volume->isEnabled());
  EXPECT_FALSE(volume->toolTip().isEmpty());
  // Choosing the pump curve's custom entry would enable its box.
  combo(5)->setCurrentIndex(combo(5)->count() - 1);
  EXPECT_FALSE(pump->isEnabled());
  w->SetItemsEnabled(true);
  EXPECT_FALSE(volume->isEnabled());
  EXPECT_FALSE(pump->isEnabled());
  EXPECT_TRUE(combo(5)->isEnabled());  // its index is stored
}

// Items past the value slots and an offset no byte holds: no row or a
// disabled row, logged, and the device's bytes go back as they were.
TEST_F(ItemWidgetsTest, ItemsTheLayoutCannotHoldLeaveTheDevicesBytes) {
  WarningLog log;
  QByteArray profile =
      "[Calvoren_V4 CV4-HW1 4.2]\r\ntab=1\r\nitem=3\r\nmax=9\r\ntab1_ename=Page\r\ntab1_group=0,1,2,x\r\n"
      "item1_ename=Running mode\r\nitem1_mode=0\r\nitem1_evalue=a|b|c\r\nitem1_min=300\r\n"
      "item2_ename=Punch\r\nitem2_mode=0\r\nitem2_evalue=a|b|c\r\nitem2_min=2147483647\r\n"
      "item3_ename=Brake\r\nitem3_mode=0\r\nitem3_evalue=a|b|c|d\r\n";
  open(PersonaKind::V4, profile);
  const BlockLayout l = persona->layout();
  const std::vector<uint8_t> memory = persona->block(0);
  w->Timer1Timer();
  ASSERT_TRUE(w->Session.DeviceIdentified);
  EXPECT_FALSE(combo(0));
  EXPECT_FALSE(widget<QLabel>("lItem0"));
  EXPECT_FALSE(combo(1));
  ASSERT_TRUE(combo(2));
  EXPECT_EQ(combo(2)->y(), WidgetY(0));
  EXPECT_EQ(log.count("item 1 min 300"), 1);
  EXPECT_EQ(log.count("item 2 min 2147483647"), 1);
  EXPECT_EQ(log.count("group entry \"x\""), 1);
  // Rebuilds (a language switch and back) meet the same problems: no new lines.
  w->English1->trigger();
  w->Chinese1->trigger();
  settle();
  EXPECT_EQ(log.count("item 1 min 300 does not leave room for 3 entries"), 1);
  EXPECT_EQ(log.count("group entry \"x\""), 1);

  w->btnUpdateClick();
  EXPECT_EQ(prompts.last("dialog").text, w->LangIni->readString("common", w->LangKey("setting_succ"), ""));
  EXPECT_EQ(persona->block(0)[static_cast<size_t>(l.BlockValues + 0)],
            memory[static_cast<size_t>(l.BlockValues)]);
  EXPECT_EQ(persona->block(0), memory);
}

// The wheel over a combo, spin box or track bar without the focus scrolls
// the page and changes nothing.
TEST_F(ItemWidgetsTest, WheelOverAnUnfocusedWidgetScrollsThePage) {
  open(PersonaKind::CarLarge);
  w->Timer1Timer();
  ASSERT_TRUE(w->Session.DeviceIdentified);
  w->resize(900, 420);  // short enough for the first page to scroll
  w->show();
  auto* page = qobject_cast<QScrollArea*>(w->tabLayout2);
  ASSERT_TRUE(page && !page->isHidden());
  for (QWidget* target :
       {static_cast<QWidget*>(combo(0)), static_cast<QWidget*>(combo(1)), w->findChild<QWidget*>("cbMode")}) {
    ASSERT_TRUE(target);
    SCOPED_TRACE(target->objectName().toStdString());
    EXPECT_EQ(target->focusPolicy(), Qt::StrongFocus);
    const std::vector<uint8_t> before = collected();
    const int scrolled = page->verticalScrollBar()->value();
    QWheelEvent wheel(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
    EXPECT_EQ(collected(), before);
    if (page->verticalScrollBar()->maximum() > 0) {
      EXPECT_GT(page->verticalScrollBar()->value(), scrolled);
    }
    page->verticalScrollBar()->setValue(0);
  }
}

// Every caption of every sample profile's pages fits its label in English
// and in Chinese: measured and, if need be, set smaller; an elided one
// carries its whole text in the tooltip. With ESCDESK_SHOTS set, the pages
// are saved there as pictures.
TEST_F(ItemWidgetsTest, CaptionsOfTheSampleProfilesAreNeverCut) {
  open(PersonaKind::CarLarge);
  const QString shots = qEnvironmentVariable("ESCDESK_SHOTS");
  w->resize(900, 700);
  w->show();
  std::vector<QAction*> entries;
  for (QAction* a : w->Version1->actions())
    if (a->property("Tag").toInt() >= 3 && a->isVisible()) entries.push_back(a);
  ASSERT_GE(entries.size(), 5u);
  for (QAction* language : {w->English1, w->Chinese1}) {
    for (QAction* entry : entries) {
      SCOPED_TRACE(entry->property("Hint").toString().toStdString());
      if (!entry->isChecked()) entry->trigger();
      language->trigger();
      settle();
      for (QLabel* label : w->Panel3->findChildren<QLabel*>()) {
        if (!label->objectName().startsWith("lItem") && label->objectName() != "lMode") continue;
        SCOPED_TRACE(label->text().toStdString());
        const int tag = label->property("Tag").toInt();
        const QString whole = label->objectName() == "lMode"
                                  ? label->text()
                                  : (language == w->Chinese1 ? w->Session.Profile.items[tag].cname
                                                             : w->Session.Profile.items[tag].ename);
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
        if (label->text() != whole) {
          EXPECT_EQ(label->toolTip(), whole);
        }
      }
      if (!shots.isEmpty()) {
        for (int k = 0; k < w->Session.Profile.tabCount; ++k) {
          w->ListBoxItemClick(w->ListBox1->item(k + 1));
          QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
          w->grab().save(QDir(shots).filePath(QStringLiteral("%1-%2-page%3.png")
                                                  .arg(entry->property("Hint").toString().replace(' ', '_'))
                                                  .arg(language == w->Chinese1 ? "chs" : "eng")
                                                  .arg(k + 1)));
        }
      }
    }
  }
}

// Pages added in front of kept navigation items: the stated order holds
// (about, pages, firmware page, calculator), not the items' old places.
TEST_F(ItemWidgetsTest, NavigationKeepsItsStatedOrder) {
  open(PersonaKind::CarLarge);
  w->Session.ControllerName = "AIRPLANE_ESC";
  w->Session.DeviceIdentified = true;
  w->Session.Profile.tabCount = 0;
  w->ShowOfferedPages();
  ASSERT_EQ(w->ListBox1->count(), 3);  // about, firmware, calculator
  w->ListBox1->setItemIndex(1);
  for (int pages : {3, 1, 0, 2}) {
    SCOPED_TRACE(pages);
    w->Session.Profile.tabCount = pages;
    w->ShowOfferedPages();
    std::vector<NavItem*> want{w->ListBoxItem1};
    NavItem* params[] = {w->ListBoxItem2, w->ListBoxItem3, w->ListBoxItem4};
    for (int k = 0; k < pages; ++k) want.push_back(params[k]);
    want.push_back(w->ListBoxItem8);
    want.push_back(w->ListBoxItem10);
    ASSERT_EQ(w->ListBox1->count(), static_cast<int>(want.size()));
    for (int k = 0; k < w->ListBox1->count(); ++k)
      EXPECT_EQ(w->ListBox1->item(k), want[static_cast<size_t>(k)]) << k;
  }
}

}  // namespace
