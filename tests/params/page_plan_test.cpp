/*
 * Checks how PlanPages lays a profile out into pages. The tests cover the rows, boxes and
 * mode-selector rows taken from each tab's group string, and the widget values each item mode
 * gets. They also cover the items dropped as malformed or out of byte range, the default curves,
 * and the texts chosen by language. Profiles come from the MakeItem and MakeProfile fixtures, and
 * TenItems gives a ten-item base with one hidden item.
 */
#include <gtest/gtest.h>

#include "ProfileFixtures.h"
#include "params/PagePlan.h"

namespace {

// Expected placement of one planned item; a box of -1 means the row is not inside a box.
struct RowExpect {
  int index;
  int box;
  int row;
  int x0;
};

struct GeometryCase {
  const char* group;
  bool site;
  std::vector<RowExpect> rows;
  std::vector<PlannedBox> boxes;
  int modeSelectorRow;  // -1: none on this page
};

// Ten option items, item 4 hidden.
Profile TenItems() {
  Profile p;
  p.tabCount = 1;
  p.itemCount = 10;
  // Mode 7 is the hidden mode in this test data, applied to item 4 only.
  for (int i = 0; i < 10; ++i) p.items[static_cast<size_t>(i)] = MakeItem(i == 4 ? 7 : 0, "Off|On");
  p.siteEValue = "A|B";
  return p;
}

TEST(PagePlan, RowsBoxesAndModeSelectorGeometry) {
  // A group string lists item indexes in order, and "-" opens a new box. In "-,0,1,-,2" the first
  // box starts at y 8 and holds two rows, so it is 100 high, which is 20 plus 40 per row. The
  // second box starts 20 below it at 128 and is 60 high. Rows inside a box start at x 10, rows
  // outside at 25. With the site mode on, the selector's two rows count inside the first box,
  // giving 140 and a next box at 168.
  const GeometryCase cases[] = {
      {"0,1,2", false, {{0, -1, 0, 25}, {1, -1, 1, 25}, {2, -1, 2, 25}}, {}, -1},
      {"-,0", false, {{0, 0, 0, 10}}, {{8, 60}}, -1},
      {"-,0,1,-,2", false, {{0, 0, 0, 10}, {1, 0, 1, 10}, {2, 1, 0, 10}}, {{8, 100}, {128, 60}}, -1},
      // The mode selector takes rows 0 and 1; the first item goes to row 2.
      {"0,1", true, {{0, -1, 2, 25}, {1, -1, 3, 25}}, {}, 0},
      {"-,0,-,1", true, {{0, 0, 2, 10}, {1, 1, 0, 10}}, {{8, 140}, {168, 60}}, 0},
      // A hidden first item still makes room for the selector before it.
      {"4", true, {{4, -1, 2, 25}}, {}, 0},
      {"-,4,-,0", true, {{4, 0, 2, 10}, {0, 1, 0, 10}}, {{8, 100}, {128, 60}}, 0},
      // A hidden item leaves no gap; entries outside the items, malformed
      // entries and repeats make no row.
      {"0,4,1", false, {{0, -1, 0, 25}, {4, -1, 1, 25}, {1, -1, 1, 25}}, {}, -1},
      {"0,10,,x,-1,1,0,1,", false, {{0, -1, 0, 25}, {1, -1, 1, 25}}, {}, -1},
      // A box after rows placed on the page goes below them.
      {"0,1,-,2", false, {{0, -1, 0, 25}, {1, -1, 1, 25}, {2, 0, 0, 10}}, {{88, 60}}, -1},
  };
  for (const GeometryCase& c : cases) {
    Profile p = TenItems();
    p.tabs[0].group = c.group;
    p.siteEnabled = c.site;
    const PagePlan plan = PlanPages(p, false);
    ASSERT_EQ(plan.pages.size(), 1u);
    const PlannedPage& page = plan.pages[0];
    ASSERT_EQ(page.items.size(), c.rows.size()) << c.group;
    for (size_t k = 0; k < c.rows.size(); ++k) {
      EXPECT_EQ(page.items[k].index, c.rows[k].index) << c.group << " #" << k;
      EXPECT_EQ(page.items[k].box, c.rows[k].box) << c.group << " #" << k;
      EXPECT_EQ(page.items[k].row, c.rows[k].row) << c.group << " #" << k;
      EXPECT_EQ(page.items[k].x0, c.rows[k].x0) << c.group << " #" << k;
      // Each item's widget-name suffix is its index in decimal, whatever row it lands on.
      EXPECT_EQ(page.items[k].suffix, QString::number(c.rows[k].index));
    }
    ASSERT_EQ(page.boxes.size(), c.boxes.size()) << c.group;
    for (size_t k = 0; k < c.boxes.size(); ++k) {
      EXPECT_EQ(page.boxes[k].y, c.boxes[k].y) << c.group << " box " << k;
      EXPECT_EQ(page.boxes[k].height, c.boxes[k].height) << c.group << " box " << k;
    }
    EXPECT_EQ(page.modeSelector.has_value(), c.modeSelectorRow >= 0) << c.group;
    if (page.modeSelector) {
      EXPECT_EQ(page.modeSelector->row, c.modeSelectorRow);
    }
  }
  // Rows are 40 apart: row 0 sits at 22 and row 2 at 22 + 80 = 102, while labels sit lower than
  // widgets, with row 1 at 65.
  EXPECT_EQ(WidgetY(0), 22);
  EXPECT_EQ(WidgetY(2), 102);
  EXPECT_EQ(LabelY(1), 65);
}

// The first tab's group is empty, so no page gets the selector. The second page does not take it
// either, and its first item stays at row 0.
TEST(PagePlan, ModeSelectorOnlyOnTheFirstPage) {
  Profile p = TenItems();
  p.tabCount = 2;
  p.siteEnabled = true;
  p.tabs[0].group = "";
  p.tabs[1].group = "0";
  const PagePlan plan = PlanPages(p, false);
  EXPECT_FALSE(plan.pages[0].modeSelector);
  EXPECT_FALSE(plan.pages[1].modeSelector);
  EXPECT_EQ(plan.pages[1].items[0].row, 0);
}

// Each item mode gives its own widget values. The "(*)" marker picks the selected entry and stays
// in the entry text. Custom spins take their limits from mincustom and maxcustom, with mode 2 in
// tenths. Track bars take their range from "min-max/step" text, from list entries or from the
// item's min and max.
TEST(PagePlan, WidgetValuesPerMode) {
  Profile p = MakeProfile({
      MakeItem(0, "Low|Mid(*)|High"),  // 0
      MakeItem(1, "1|2|Custom"),       // 1
      MakeItem(2, "Soft|Custom"),      // 2
      MakeItem(5, "0-100/5"),          // 3
      MakeItem(6, "10|20(*)|30"),      // 4
      MakeItem(6, ""),                 // 5 (limits from min/max)
      MakeItem(42, "A|B"),             // 6 (unknown mode acts as 0)
      MakeItem(10, ""),                // 7
  });
  p.items[1].mincustom = "5";
  p.items[1].maxcustom = "250";
  p.items[1].eunit = "ms";
  p.items[2].mincustom = "3";
  p.items[2].maxcustom = "45";
  p.items[5].min = "10";
  p.items[5].max = "30";
  const PagePlan plan = PlanPages(p, false);
  ASSERT_EQ(plan.pages[0].items.size(), 8u);
  const auto& it = plan.pages[0].items;
  // "Mid(*)" is entry 1, so the combo opens there.
  EXPECT_EQ(it[0].selected, 1);
  EXPECT_EQ(it[0].entries[1], "Mid(*)");  // the marker stays until a device says otherwise
  EXPECT_EQ(it[0].comboWidth, 200);
  EXPECT_EQ(it[1].comboWidth, 120);
  EXPECT_DOUBLE_EQ(it[1].spinMin, 5);
  EXPECT_DOUBLE_EQ(it[1].spinMax, 250);
  // The custom spin starts at its lower limit, 5, since the profile gives no other value.
  EXPECT_DOUBLE_EQ(it[1].spinValue, 5);
  EXPECT_EQ(it[1].spinDecimals, 0);
  EXPECT_EQ(it[1].unit, "ms");
  // Mode 2 divides the custom limits by ten: 3 and 45 become 0.3 and 4.5, stepping by 0.1 with one
  // decimal.
  EXPECT_DOUBLE_EQ(it[2].spinMin, 0.3);
  EXPECT_DOUBLE_EQ(it[2].spinMax, 4.5);
  EXPECT_DOUBLE_EQ(it[2].spinStep, 0.1);
  EXPECT_EQ(it[2].spinDecimals, 1);
  EXPECT_DOUBLE_EQ(it[3].trackMin, 0);
  EXPECT_DOUBLE_EQ(it[3].trackMax, 100);
  EXPECT_DOUBLE_EQ(it[3].trackStep, 5);
  EXPECT_DOUBLE_EQ(it[3].trackValue, 0);
  // The marker gives the entry's position (1), which lies below the limits.
  EXPECT_DOUBLE_EQ(it[4].trackMin, 10);
  // For a listed track bar the step is the gap between entries, 20 - 10 = 10.
  EXPECT_DOUBLE_EQ(it[4].trackStep, 10);
  EXPECT_DOUBLE_EQ(it[4].trackValue, 10);
  EXPECT_DOUBLE_EQ(it[5].trackMin, 10);
  EXPECT_DOUBLE_EQ(it[5].trackMax, 30);
  EXPECT_DOUBLE_EQ(it[5].trackValue, 10);
  // Mode 42 is no known mode, so the plan reports 0 and keeps the entries as an option list.
  EXPECT_EQ(it[6].mode, 0);
  EXPECT_EQ(it[6].entries, (QStringList{"A", "B"}));
  EXPECT_EQ(it[7].mode, 10);
}

// Each malformed item is dropped without taking a row: the one good item, index 5, moves up to row
// 0, and all five bad ones are listed in skipped.
TEST(PagePlan, MalformedItemsAreSkippedWithoutARow) {
  Profile p = MakeProfile({
      MakeItem(0, "1-3"),       // range without step
      MakeItem(0, "a-b/1"),     // range of non-numbers
      MakeItem(5, "Only"),      // track bar with one entry
      MakeItem(5, "Low|High"),  // track bar of words
      MakeItem(1, "1|Custom"),  // spin limits that are no numbers
      MakeItem(0, "Off|On"),    // the one good item
  });
  p.items[4].mincustom = "x";
  const PagePlan plan = PlanPages(p, true);
  ASSERT_EQ(plan.pages[0].items.size(), 1u);
  EXPECT_EQ(plan.pages[0].items[0].index, 5);
  EXPECT_EQ(plan.pages[0].items[0].row, 0);
  EXPECT_EQ(plan.skipped.size(), 5);
}

// Limits from the profile that cannot hold the item's values: the item
// gets no row, and the plan says why (the window logs it).
TEST(PagePlan, ItemLimitsThatNoByteHoldsGetNoRow) {
  // For option items the min field is an offset added to the entry position. Each case pairs the
  // tested item with a plain item, which must move to row 0 and leave one reason whenever the
  // first item is dropped.
  struct Case {
    const char* what;
    ITEM item;
    bool placed;
  };
  auto with = [](ITEM it, const char* min, const char* max, const char* mincustom, const char* maxcustom) {
    it.min = min;
    it.max = max;
    it.mincustom = mincustom;
    it.maxcustom = maxcustom;
    return it;
  };
  const Case cases[] = {
      {"offset 253 with three entries", with(MakeItem(0, "a|b|c"), "253", "0", "0", "0"), true},
      {"offset 254 with three entries", with(MakeItem(0, "a|b|c"), "254", "0", "0", "0"), false},
      {"offset 300", with(MakeItem(0, "a|b"), "300", "0", "0", "0"), false},
      {"negative offset", with(MakeItem(2, "a|Custom"), "-1", "0", "0", "10"), false},
      {"offset at the integer maximum", with(MakeItem(1, "a|Custom"), "2147483647", "0", "0", "10"), false},
      {"offset past the integers", with(MakeItem(0, "a"), "99999999999", "0", "0", "0"), false},
      {"track bar 0..255", with(MakeItem(5, ""), "0", "255", "0", "0"), true},
      {"track bar below zero", with(MakeItem(6, ""), "-10", "30", "0", "0"), false},
      {"track bar past a byte", with(MakeItem(5, ""), "0", "256", "0", "0"), false},
      {"custom limits in 16 bits", with(MakeItem(1, "a|Custom"), "0", "0", "0", "65535"), true},
      {"custom limit past 16 bits", with(MakeItem(2, "a|Custom"), "0", "0", "0", "65536"), false},
      {"custom limit at the integer minimum", with(MakeItem(1, "a|Custom"), "0", "0", "-2147483648", "5"),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The offset names the first row, and the plain item shifts from row 1 to row 0 when the first
    // one is dropped.
    const PagePlan plan = PlanPages(MakeProfile({c.item, MakeItem(0, "Off|On")}), false);
    EXPECT_EQ(plan.find(0) != nullptr, c.placed);
    ASSERT_TRUE(plan.find(1));
    EXPECT_EQ(plan.find(1)->row, c.placed ? 1 : 0);
    EXPECT_EQ(plan.reasons.size(), c.placed ? 0 : 1);
  }
}

// Default curve contents per curve mode. In mode 9 they come from the RPM items linked by default,
// items 3 and 4: 64 big-endian 16-bit points, 256 hex characters. The points start at item 3's
// marked 1000 rpm (03E8) and rise by 125 (0465 is 1125) toward item 4's first entry, 9000. The
// last point is 1000 + 63 * 125 = 8875 (22AB).
TEST(PagePlan, DefaultCurves) {
  Profile p = MakeProfile({
      MakeItem(0, "Off|On"), MakeItem(0, "Off|On"), MakeItem(0, "Off|On"), MakeItem(0, "500rpm|1000rpm(*)"),
      MakeItem(0, "9000rpm|12000 rpm"), MakeItem(9, "Default|Custom"), MakeItem(11, "Default|Custom"),
      MakeItem(8, "Default|Custom"), MakeItem(3, "Default|Custom"),  // linked to items that have no RPM
  });
  const PagePlan plan = PlanPages(p, false);
  const QString rpm = plan.find(5)->curveHex;
  ASSERT_EQ(rpm.size(), 256);
  EXPECT_TRUE(rpm.startsWith("03E80465")) << rpm.left(16).toStdString();
  EXPECT_TRUE(rpm.endsWith("22AB")) << rpm.right(8).toStdString();
  // Mode 11 fills 64 bytes with 04, and mode 8 ramps 256 bytes from 00 to FF.
  EXPECT_EQ(plan.find(6)->curveHex, QString("04").repeated(64));
  EXPECT_TRUE(plan.find(7)->curveHex.startsWith("000102030405"));
  EXPECT_TRUE(plan.find(7)->curveHex.endsWith("FEFF"));
  // Mode 3 links to items without RPM entries, so its 128 bytes stay zero.
  EXPECT_EQ(plan.find(8)->curveHex, QString(256, '0'));

  // Explicit links, one of them to a later item, which has no value yet.
  p.items[5].minlink = "4";
  p.items[5].maxlink = "3";
  // With the links swapped the curve starts at 9000 (2328) and runs downward to 1000.
  EXPECT_TRUE(PlanPages(p, false).find(5)->curveHex.startsWith("2328"));  // 9000 falling towards 1000
  p.items[5].maxlink = "8";
  // Item 8 comes after item 5, so it has no value when item 5's curve is built, and the curve
  // falls back to zeros.
  EXPECT_EQ(PlanPages(p, false).find(5)->curveHex, QString(256, '0'));
}

TEST(PagePlan, TextsFollowTheLanguage) {
  Profile p = MakeProfile({MakeItem(0, "")});
  p.items[0].cname = QStringLiteral("刹车力度");
  p.items[0].ename = "Brake force";
  p.items[0].cvalue = QStringLiteral("关|开(*)");
  p.items[0].evalue = "Off|On(*)";
  p.tabs[0].cname = QStringLiteral("基本");
  p.tabs[0].ename = "Basic";
  // The flag picks the cname and cvalue texts when true and the ename and evalue texts when false.
  // The marker picks entry 1 in either language.
  const PagePlan zh = PlanPages(p, true), en = PlanPages(p, false);
  EXPECT_EQ(zh.pages[0].caption, QStringLiteral("基本"));
  EXPECT_EQ(en.pages[0].caption, "Basic");
  EXPECT_EQ(zh.pages[0].items[0].caption, QStringLiteral("刹车力度"));
  EXPECT_EQ(en.pages[0].items[0].entries, (QStringList{"Off", "On(*)"}));
  EXPECT_EQ(zh.pages[0].items[0].selected, 1);
}

}  // namespace
