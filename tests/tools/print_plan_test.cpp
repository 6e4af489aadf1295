// The PDF print's plan: where each picture and caption lands, from the
// layout keys, the pages, the curve items and the controller.
#include <gtest/gtest.h>

#include <QMap>

#include "app/IniFile.h"
#include "tools/PrintPlan.h"

namespace {

// Two captioned pages without curves, with in.key left unset.
PrintInput TwoPages(const QString& controller) {
  PrintInput in;
  in.controller = controller;
  in.pages = {PrintPage{"Basic", {}}, PrintPage{"Brake", {}}};
  return in;
}

// Returns the first op whose name matches, or a text op whose text matches, so a caption is found
// by what it says. Returns nullptr when nothing matches.
const PrintOp* Find(const std::vector<PrintOp>& ops, const QString& nameOrText) {
  for (const PrintOp& op : ops)
    if (op.name == nameOrText || (op.kind == PrintOp::Text && op.text == nameOrText)) return &op;
  return nullptr;
}

struct Box {
  int x, y, w, h;
};
// SCOPED_TRACE names the picture in any failure. ASSERT_TRUE only leaves this helper, so a missing
// op ends the check of that one picture.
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

// Y runs upward from the bottom of the page, so a picture's y plus its height is its top; the
// header's 3805 + 649 = 4454 is the top of the layout. A page caption sits 60 right of its picture
// on the picture's top edge (3012 + 442 = 3454), and each further page is 500 lower.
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

// Names are matched case by case: BOAT_ESC gets no header but boat_esc does, and so does an empty
// name. Only the two AIRPLANE_ESC names get the calculator picture.
TEST(PrintPlan, ControllersWithoutSheetAndWithCalculator) {
  struct Row {
    const char* controller;
    bool header, calculator;
  };
  const Row rows[] = {{"BOAT_ESC", false, false},
                      {"Calvoren_V4", false, false},
                      {"AIRPLANE_ESC", false, true},
                      {"AIRPLANE_ESC_HV", false, true},
                      {"CAR_ESC", true, false},
                      {"boat_esc", true, false},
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
  // With no header, the calculator takes the top: 5 under 4454, with its 442 height below that. A
  // Chinese caption uses the Chinese font at size 34 instead of 38.
  ExpectPicture(ops, "ListBoxItem10", {143, 4454 - 5 - 442, 412, 442});
  EXPECT_EQ(Find(ops, "Speed")->font, PrintFont::Chinese);
  EXPECT_EQ(Find(ops, "Speed")->size, 34);
}

// Page two's top is 2500 under 4454. Item4 and item8 get the same box, while item6 goes one of its
// heights and another 100 lower. Its caption sits on its own top edge, the picture's y plus 300.
TEST(PrintPlan, CurvesOfAPageAndTheVersionLineBelowTheLastPicture) {
  PrintInput in = TwoPages("BOAT_ESC");
  in.pages[1].curves = {
      {4, 9, "RPM curve", 600, 420}, {6, 11, "Pump", 500, 300}, {8, 8, "Throttle", 600, 420}};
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
  // The title sits 5 under the layout's top at size 12.
  EXPECT_EQ(title->y, 4449);
  EXPECT_EQ(title->size, 12);
  // The last picture drawn is item8, 420 high.
  EXPECT_EQ(Find(ops, "Set-up 3")->y, 4454 - 5 - 420 - 150);

  // An empty title or version adds no op at all rather than an empty text, so the plan has exactly
  // two ops fewer.
  in.title.clear();
  in.version.clear();
  const auto bare = PlanPrint(in);
  for (const PrintOp& op : bare) EXPECT_FALSE(op.kind == PrintOp::Text && op.text.isEmpty());
  EXPECT_EQ(bare.size(), ops.size() - 2);
}

// export_top 0 lifts the top to 4508, export_left 100 shifts every x, and the tab2 keys give page
// two its own offset and size. The header's height follows its width: 2279 * 248 / 749 = 754, less
// 80, is 674, placed 11 under the top.
TEST(PrintPlan, LayoutKeysMoveEverything) {
  PrintInput in = TwoPages("CAR_ESC");
  QMap<QString, int> keys = {{"export_left", 100},       {"export_top", 0},       {"export_tab2_x", 40},
                             {"export_tab2_y", 7},       {"export_tab2_w", 1000}, {"export_tab2_h", 900},
                             {"export_header_x", 3},     {"export_header_y", 11}, {"export_version_lang", 1},
                             {"export_version_size", 20}};
  // Absent keys return nullopt, so PlanPrint falls back to its own value for each one.
  in.key = [&](const QString& k) -> std::optional<int> {
    if (!keys.contains(k)) return std::nullopt;
    return keys[k];
  };
  in.version = "v";
  const auto ops = PlanPrint(in);
  ExpectPicture(ops, "header", {103, 4508 - 11 - (2279 * 248 / 749 - 80), 2279, 2279 * 248 / 749 - 80});
  ExpectPicture(ops, "ListBoxItem2", {105, 4508 - 1000 - 442, 412, 442});
  ExpectPicture(ops, "ListBoxItem3", {140, 4508 - 7 - 900, 1000, 900});
  // export_version_lang 1 gives the version line the Chinese font even in an English print. Its y
  // uses the last picture's height, 900: 4508 - 5 - 900 - 150 = 3453.
  EXPECT_EQ(Find(ops, "v")->font, PrintFont::Chinese);
  EXPECT_EQ(Find(ops, "v")->size, 20);
  EXPECT_EQ(Find(ops, "v")->y, 4508 - 5 - 900 - 150);
}

namespace {

// A rectangle in the page's own coordinates (y downward from the top edge).
struct Area {
  // The strict comparisons let areas that only share an edge pass as apart.
  int left, top, right, bottom;
  bool overlaps(const Area& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

// Flips an op into top-down page coordinates: top = page height - y - height. A caption's box
// reaches its size above the baseline and a quarter of it below. Its width is one size per
// character in the Chinese font and seven tenths of that otherwise, so "Pump" at 38 is 4 * 38 * 7
// / 10 = 106 wide.
Area AreaOf(const PrintOp& op) {
  if (op.kind == PrintOp::Picture)
    return {op.x, kPrintPageHeight - op.y - op.h, op.x + op.w, kPrintPageHeight - op.y};
  // A caption reaches its size above the baseline; its width is estimated
  // generously for the font.
  const int width = static_cast<int>(op.text.size()) * op.size * (op.font == PrintFont::Chinese ? 1 : 7) /
                    (op.font == PrintFont::Chinese ? 1 : 10);
  return {op.x, kPrintPageHeight - op.y - op.size, op.x + width, kPrintPageHeight - op.y + op.size / 4};
}

QString Describe(const PrintOp& op) {
  return op.kind == PrintOp::Picture ? op.name : "\"" + op.text + "\"";
}

}  // namespace

// The layout keys shipped in lang.ini give a page people can read: for
// every page count, a 256-point and a 64-point curve on every page, with
// or without the set-up sheet, with the calculator, in either language,
// nothing is drawn over anything else and everything lies on the page.
// (Two 256-point curves of one page share their place by definition.)
TEST(PrintPlan, ShippedLayoutKeysKeepEverythingApart) {
  // These asserts require that the shipped keys were actually read; with none found, PlanPrint
  // would lay out from its defaults and the test would say nothing about lang.ini.
  IniFile ini(QStringLiteral(ESCDESK_DATA_DIR "/lang.ini"));
  ASSERT_EQ(ini.source(), IniFile::Source::Read);
  ASSERT_TRUE(ini.hasKey("common", "export_tab1_y"));
  // Three controllers, two languages and 1 to 6 pages make 36 plans, each checked pair by pair.
  for (const char* controller : {"CAR_ESC", "BOAT_ESC", "AIRPLANE_ESC"})
    for (bool chinese : {false, true})
      for (int pages = 1; pages <= 6; ++pages) {
        SCOPED_TRACE(QStringLiteral("%1 %2 pages %3")
                         .arg(controller)
                         .arg(pages)
                         .arg(chinese ? "zh" : "en")
                         .toStdString());
        PrintInput in;
        in.controller = controller;
        in.chinese = chinese;
        in.pageAreaWidth = 624;
        in.pageAreaHeight = 524;
        in.buttonStripHeight = 97;
        in.title = chinese ? QString::fromUtf8("电调参数设置表") : QStringLiteral("ESC settings of the run");
        in.version = chinese ? QString::fromUtf8("软件版本 V4.0.4") : QStringLiteral("escdesk V4.0.4");
        in.calcCaption = chinese ? QString::fromUtf8("速度计算") : QStringLiteral("Speed Calculator");
        // Every page gets two curve items with numbers unique to it, 10 + p and 20 + p, both 630
        // by 450.
        for (int p = 1; p <= pages; ++p)
          in.pages.push_back(PrintPage{
              chinese ? QString::fromUtf8("基本设置") : QStringLiteral("Page caption"),
              {PrintCurve{10 + p, 9, chinese ? QString::fromUtf8("转速曲线") : "RPM curve", 630, 450},
               PrintCurve{20 + p, 11, chinese ? QString::fromUtf8("水冷泵曲线") : "Pump curve", 630, 450}}});
        // hasKey comes first, so readInteger's default of 0 is never returned for a missing key.
        in.key = [&ini](const QString& key) -> std::optional<int> {
          if (!ini.hasKey("common", key)) return std::nullopt;
          return ini.readInteger("common", key, 0);
        };
        const std::vector<PrintOp> ops = PlanPrint(in);
        for (size_t a = 0; a < ops.size(); ++a) {
          const Area area = AreaOf(ops[a]);
          // Every op must lie within the page's width and height.
          EXPECT_TRUE(area.left >= 0 && area.top >= 0 && area.right <= kPrintPageWidth &&
                      area.bottom <= kPrintPageHeight)
              << Describe(ops[a]).toStdString() << " leaves the page";
          for (size_t b = a + 1; b < ops.size(); ++b) {
            // A caption sits on the upper edge of its own picture.
            const bool own = ops[a].kind == PrintOp::Picture && ops[b].kind == PrintOp::Text && b == a + 1;
            if (own) continue;
            EXPECT_FALSE(area.overlaps(AreaOf(ops[b])))
                << Describe(ops[a]).toStdString() << " and " << Describe(ops[b]).toStdString();
          }
        }
      }
}
