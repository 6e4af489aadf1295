// The item widgets by index, without a window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <utility>
#include <vector>

#include "params/ItemWidgetRegistry.h"
#include "params/Profile.h"

namespace {

std::vector<std::pair<int, int>> Order(const ItemWidgetRegistry& r) {
  std::vector<std::pair<int, int>> out;
  for (const auto& b : r.builtItems()) out.emplace_back(b.index, b.mode);
  return out;
}

// One page: an option item, a spin box item with its combo, a track bar
// with its value label, and the mode selector.
struct Page {
  QWidget page;
  QLabel* caption3 = new QLabel(&page);
  QComboBox* combo3 = new QComboBox(&page);
  QLabel* caption0 = new QLabel(&page);
  QComboBox* combo0 = new QComboBox(&page);
  QDoubleSpinBox* spin0 = new QDoubleSpinBox(&page);
  QLabel* caption39 = new QLabel(&page);
  QWidget* bar39 = new QWidget(&page);
  QLabel* value39 = new QLabel(&page);
  QComboBox* mode = new QComboBox(&page);
  QLineEdit* name = new QLineEdit(&page);

  void registerAll(ItemWidgetRegistry& r) {
    r.setModeSelector(mode, name);
    r.addItem(3, kModeOption);
    r.setCaption(3, caption3);
    r.setCombo(3, combo3);
    r.addItem(0, kModeCustomInt);
    r.setCaption(0, caption0);
    r.setCombo(0, combo0);
    r.setValue(0, spin0);
    r.addItem(kMaxItems - 1, kModeTrack5);
    r.setCaption(kMaxItems - 1, caption39);
    r.setValue(kMaxItems - 1, bar39);
    r.setValueLabel(kMaxItems - 1, value39);
  }
};

TEST(ItemWidgetRegistry, FindsEachWidgetByItemIndexAndNothingElse) {
  Page p;
  ItemWidgetRegistry r;
  p.registerAll(r);

  EXPECT_EQ(r.caption(3), p.caption3);
  EXPECT_EQ(r.combo(3), p.combo3);
  EXPECT_EQ(r.value(3), nullptr);
  EXPECT_EQ(r.combo(0), p.combo0);
  EXPECT_EQ(r.value(0), p.spin0);
  EXPECT_EQ(r.valueLabel(0), nullptr);
  EXPECT_EQ(r.caption(kMaxItems - 1), p.caption39);
  EXPECT_EQ(r.value(kMaxItems - 1), p.bar39);
  EXPECT_EQ(r.valueLabel(kMaxItems - 1), p.value39);
  EXPECT_EQ(r.modeCombo(), p.mode);
  EXPECT_EQ(r.nameBox(), p.name);

  // An item not built and indexes outside the table find nothing.
  for (int n : {1, -1, kMaxItems, 99}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(r.caption(n), nullptr);
    EXPECT_EQ(r.combo(n), nullptr);
    EXPECT_EQ(r.value(n), nullptr);
    EXPECT_EQ(r.valueLabel(n), nullptr);
  }
  // Nor can they be registered: the mode selector's tag (99) is no item.
  QComboBox stray;
  EXPECT_FALSE(r.addItem(99, kModeOption));
  EXPECT_FALSE(r.addItem(-1, kModeOption));
  r.setCombo(99, &stray);
  r.setCombo(-1, &stray);
  EXPECT_EQ(r.combo(99), nullptr);
  EXPECT_EQ(Order(r), (std::vector<std::pair<int, int>>{
                          {3, kModeOption}, {0, kModeCustomInt}, {kMaxItems - 1, kModeTrack5}}));
}

TEST(ItemWidgetRegistry, KeepsTheBuildOrderOncePerItem) {
  ItemWidgetRegistry r;
  EXPECT_TRUE(r.builtItems().empty());
  EXPECT_TRUE(r.addItem(7, kModeOption));
  EXPECT_TRUE(r.addItem(2, kModeTrack6));
  EXPECT_TRUE(r.addItem(9, kModeReadout));
  // Registered again, an item keeps its place and its first mode.
  EXPECT_TRUE(r.addItem(2, kModeOption));
  EXPECT_EQ(Order(r),
            (std::vector<std::pair<int, int>>{{7, kModeOption}, {2, kModeTrack6}, {9, kModeReadout}}));
}

void ExpectNoItemWidgets(const ItemWidgetRegistry& r) {
  for (int n : {0, 3, kMaxItems - 1}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(r.caption(n), nullptr);
    EXPECT_EQ(r.combo(n), nullptr);
    EXPECT_EQ(r.value(n), nullptr);
    EXPECT_EQ(r.valueLabel(n), nullptr);
  }
}

TEST(ItemWidgetRegistry, ClearForgetsWidgetsAndOrder) {
  Page p;
  ItemWidgetRegistry r;
  p.registerAll(r);
  r.clear();
  ExpectNoItemWidgets(r);
  EXPECT_EQ(r.modeCombo(), nullptr);
  EXPECT_EQ(r.nameBox(), nullptr);
  EXPECT_TRUE(r.builtItems().empty());

  // A new build registers from scratch.
  QComboBox combo;
  r.addItem(5, kModeOption);
  r.setCombo(5, &combo);
  EXPECT_EQ(r.combo(5), &combo);
  EXPECT_EQ(r.combo(3), nullptr);
  EXPECT_EQ(Order(r), (std::vector<std::pair<int, int>>{{5, kModeOption}}));
}

TEST(ItemWidgetRegistry, ADeletedWidgetReadsBackNull) {
  ItemWidgetRegistry r;
  {
    Page p;
    p.registerAll(r);
    // One widget deleted on its own; the others stay.
    delete p.spin0;
    delete p.name;
    EXPECT_EQ(r.value(0), nullptr);
    EXPECT_EQ(r.combo(0), p.combo0);
    EXPECT_EQ(r.nameBox(), nullptr);
    EXPECT_EQ(r.modeCombo(), p.mode);
  }
  // The whole page deleted with its children, as a rebuild does.
  ExpectNoItemWidgets(r);
  EXPECT_EQ(r.modeCombo(), nullptr);
  // The build order outlives the widgets; each look-up finds nothing.
  EXPECT_EQ(r.builtItems().size(), 3u);
}

}  // namespace
