// The PDF print's plan: where each picture and caption lands, from the
// layout keys, the pages, the curve items and the controller.
#include <gtest/gtest.h>

#include <QMap>

#include "tools/PrintPlan.h"

namespace {

PrintInput TwoPages(const QString& controller) {
  PrintInput in;
  in.controller = controller;
  in.pages = {PrintPage{"Basic", {}}, PrintPage{"Brake", {}}};
  return in;
}

const PrintOp* Find(const std::vector<PrintOp>& ops, const QString& nameOrText) {
  for (const PrintOp& op : ops)
    if (op.name == nameOrText || (op.kind == PrintOp::Text && op.text == nameOrText)) return &op;
  return nullptr;
}

struct Box {
  int x, y, w, h;
};
void ExpectPicture(const std::vector<PrintOp>& ops, const char* name, Box b) {
  SCOPED_TRACE(name);
  const PrintOp* op = Find(ops, name);
  ASSERT_TRUE(op);
  EXPECT_EQ(op->kind, PrintOp::Picture);
  EXPECT_EQ(op->x, b.x);
  EXPECT_EQ(op->y, b.y);
  EXPECT_EQ(op->w, b.w);
  EXPECT_EQ(op->h, b.h);
}

}  // namespace

TEST(PrintPlan, TwoPagesInEnglishWithoutKeys) {
  const auto ops = PlanPrint(TwoPages("CAR_ESC"));
  ExpectPicture(ops, "header", {138, 3805, 2203, 649});
  ExpectPicture(ops, "ListBoxItem2", {143, 3012, 412, 442});
  ExpectPicture(ops, "ListBoxItem3", {143, 2512, 412, 442});
  const PrintOp* basic = Find(ops, "Basic");
  ASSERT_TRUE(basic);
  EXPECT_EQ(basic->x, 203);
  EXPECT_EQ(basic->y, 3454);
  EXPECT_EQ(basic->font, PrintFont::LatinBoldItalic);
  EXPECT_EQ(basic->size, 38);
  EXPECT_EQ(Find(ops, "Brake")->y, 2954);
  EXPECT_FALSE(Find(ops, "ListBoxItem10"));
  // The header is drawn first, under everything else.
  EXPECT_EQ(ops.front().name, "header");
}

TEST(PrintPlan, ControllersWithoutSheetAndWithCalculator) {
  struct Row {
    const char* controller;
    bool header, calculator;
  };
  const Row rows[] = {{"BOAT_ESC", false, false},    {"Calvoren_V4", false, false}, {"AIRPLANE_ESC", false, true},
                      {"AIRPLANE_ESC_HV", false, true}, {"CAR_ESC", true, false},  {"boat_esc", true, false},
                      {"", true, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.controller);
    const auto ops = PlanPrint(TwoPages(r.controller));
    EXPECT_EQ(Find(ops, "header") != nullptr, r.header);
    EXPECT_EQ(Find(ops, "ListBoxItem10") != nullptr, r.calculator);
  }
  PrintInput in = TwoPages("AIRPLANE_ESC");
  in.calcCaption = "Speed";
  in.chinese = true;
  const auto ops = PlanPrint(in);
  ExpectPicture(ops, "ListBoxItem10", {143, 4454 - 5 - 442, 412, 442});
  EXPECT_EQ(Find(ops, "Speed")->font, PrintFont::Chinese);
  EXPECT_EQ(Find(ops, "Speed")->size, 34);
}

TEST(PrintPlan, CurvesOfAPageAndTheVersionLineBelowTheLastPicture) {
  PrintInput in = TwoPages("BOAT_ESC");
  in.pages[1].curves = {{4, 9, "RPM curve", 600, 420}, {6, 11, "Pump", 500, 300}, {8, 8, "Throttle", 600, 420}};
  in.title = "My car";
  in.version = "Set-up 3";
  const auto ops = PlanPrint(in);
  // Page 2: x 5, y 500 + 2000; the 64-point curve one height and 100 lower.
  ExpectPicture(ops, "item4", {143, 4454 - 2500 - 420, 600, 420});
  ExpectPicture(ops, "item6", {143, 4454 - 2500 - 300 - 300 - 100, 500, 300});
  ExpectPicture(ops, "item8", {143, 4454 - 2500 - 420, 600, 420});  // covers item4
  EXPECT_EQ(Find(ops, "Pump")->y, 4454 - 2500 - 300 - 100);
  EXPECT_EQ(Find(ops, "RPM curve")->y, 4454 - 2500);
  const PrintOp* title = Find(ops, "My car");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->x, 143);
  EXPECT_EQ(title->y, 4449);
  EXPECT_EQ(title->size, 12);
  // The last picture drawn is item8, 420 high.
  EXPECT_EQ(Find(ops, "Set-up 3")->y, 4454 - 5 - 420 - 150);

  in.title.clear();
  in.version.clear();
  const auto bare = PlanPrint(in);
  for (const PrintOp& op : bare) EXPECT_FALSE(op.kind == PrintOp::Text && op.text.isEmpty());
  EXPECT_EQ(bare.size(), ops.size() - 2);
}

TEST(PrintPlan, LayoutKeysMoveEverything) {
  PrintInput in = TwoPages("CAR_ESC");
  QMap<QString, int> keys = {{"export_left", 100},  {"export_top", 0},        {"export_tab2_x", 40},
                             {"export_tab2_y", 7},  {"export_tab2_w", 1000},  {"export_tab2_h", 900},
                             {"export_header_x", 3}, {"export_header_y", 11}, {"export_version_lang", 1},
                             {"export_version_size", 20}};
  in.key = [&](const QString& k) -> std::optional<int> {
    if (!keys.contains(k)) return std::nullopt;
    return keys[k];
  };
  in.version = "v";
  const auto ops = PlanPrint(in);
  ExpectPicture(ops, "header", {103, 4508 - 11 - (2279 * 248 / 749 - 80), 2279, 2279 * 248 / 749 - 80});
  ExpectPicture(ops, "ListBoxItem2", {105, 4508 - 1000 - 442, 412, 442});
  ExpectPicture(ops, "ListBoxItem3", {140, 4508 - 7 - 900, 1000, 900});
  EXPECT_EQ(Find(ops, "v")->font, PrintFont::Chinese);
  EXPECT_EQ(Find(ops, "v")->size, 20);
  EXPECT_EQ(Find(ops, "v")->y, 4508 - 5 - 900 - 150);
}
