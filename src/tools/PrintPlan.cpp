/*
 * Builds the print page as a list of drawing operations and paints nothing. The list holds a
 * header picture when the controller has a sheet, then one picture and caption for each page (at
 * most six), then one for each curve of those pages. It adds the calculator picture for two
 * controllers, then the title and version texts. Every place comes from an integer key read
 * through in.key, with a default when the key or the reader is missing. Coordinates are PDF units
 * with y upward, so a picture's lower edge is y0 less its top offset less its height.
 */
#include "tools/PrintPlan.h"

#include <QStringList>

namespace {

// Without a reader every key takes its default, as does a key the reader cannot supply.
int KeyOr(const PrintInput& in, const QString& key, int def) {
  if (!in.key) return def;
  return in.key(key).value_or(def);
}

bool BoolKey(const PrintInput& in, const QString& key, bool def) {
  if (!in.key) return def;
  const auto v = in.key(key);
  return v ? *v != 0 : def;
}

}  // namespace

bool PrintWithoutSheet(const QString& c) {
  static const QStringList kNone = {"AIRPLANE_ESC",   "AIRPLANE_ESC_HV", "BOAT_ESC",    "Calvoren_V3",
                                    "Calvoren_HV_V3", "Calvoren_HV_V4",  "Calvoren_V4", "Calvoren_V4_FL"};
  return kNone.contains(c);
}

bool PrintWithCalculator(const QString& c) {
  return c == QLatin1String("AIRPLANE_ESC") || c == QLatin1String("AIRPLANE_ESC_HV");
}

std::vector<PrintOp> PlanPrint(const PrintInput& in) {
  std::vector<PrintOp> ops;
  const int left = KeyOr(in, "export_left", 138);
  // y0 is the top edge, measured upward from the page's foot: by default 4508 - 54 = 4454.
  const int y0 = kPrintPageHeight - KeyOr(in, "export_top", 54);
  const PrintFont caption = in.chinese ? PrintFont::Chinese : PrintFont::LatinBoldItalic;
  const int captionSize = in.chinese ? 34 : 38;
  auto text = [&](const QString& t, int x, int y, PrintFont f, int size) {
    PrintOp op;
    op.kind = PrintOp::Text;
    op.text = t;
    op.x = x;
    op.y = y;
    op.font = f;
    op.size = size;
    ops.push_back(op);
  };

  if (!PrintWithoutSheet(in.controller)) {
    PrintOp header;
    header.name = QStringLiteral("header");
    const int hx = KeyOr(in, "export_header_x", 0), hy = KeyOr(in, "export_header_y", 0);
    // With the defaults the header is 2479 - 2 * 138 = 2203 wide and 2203 * 248 / 749 = 729, less
    // 80, = 649 high. The 64-bit product keeps a large panel from overflowing, and max guards
    // against a zero panel width.
    header.w = kPrintPageWidth - 2 * left;
    // Truncated toward zero, as the sheet's panel is scaled to the width.
    header.h = static_cast<int>(static_cast<long long>(header.w) * in.sheetPanelHeight /
                                std::max(1, in.sheetPanelWidth)) -
               80;
    header.x = left + hx;
    header.y = y0 - hy - header.h;
    ops.push_back(header);
  }

  const int pageW = in.pageAreaWidth, pageH = in.pageAreaHeight - in.buttonStripHeight;
  int lastH = 0;
  const int pages = std::min<int>(static_cast<int>(in.pages.size()), 6);
  for (int p = 1; p <= pages; ++p) {
    const QString k = QStringLiteral("export_tab%1_").arg(p);
    // Page p defaults to 1000 + 500 * (p - 1) below the top. Its picture is named ListBoxItem(p +
    // 1), so page 1 is ListBoxItem2.
    const int x = KeyOr(in, k + "x", 5), y = KeyOr(in, k + "y", 500 * (p - 1) + 1000);
    const int w = KeyOr(in, k + "w", pageW), h = KeyOr(in, k + "h", pageH);
    PrintOp pic;
    pic.name = QStringLiteral("ListBoxItem%1").arg(p + 1);
    pic.page = p;
    pic.x = left + x;
    pic.y = y0 - y - h;
    pic.w = w;
    pic.h = h;
    ops.push_back(pic);
    text(in.pages[static_cast<size_t>(p - 1)].caption, left + x + 60, y0 - y, caption, captionSize);
    lastH = h;
  }

  // Curve keys are per page: every curve of page p reads the same export_img<p>_ keys and
  // defaults, 2000 + 500 * (p - 1) below the top.
  for (int p = 1; p <= pages; ++p)
    for (const PrintCurve& c : in.pages[static_cast<size_t>(p - 1)].curves) {
      const QString k = QStringLiteral("export_img%1_").arg(p);
      const int x = KeyOr(in, k + "x", 5), y = KeyOr(in, k + "y", 500 * (p - 1) + 2000);
      const int w = KeyOr(in, k + "w", c.editorWidth), h = KeyOr(in, k + "h", c.editorHeight);
      PrintOp pic;
      pic.name = QStringLiteral("item%1").arg(c.index);
      pic.page = p;
      pic.curveItem = c.index;
      pic.x = left + x;
      pic.w = w;
      pic.h = h;
      // A 64-point curve lands one picture height and 100 units lower.
      const int below = c.mode == 11 ? h + 100 : 0;
      pic.y = y0 - y - h - below;
      ops.push_back(pic);
      text(c.caption, left + x + 60, y0 - y - below, caption, captionSize);
      lastH = h;
    }

  if (PrintWithCalculator(in.controller)) {
    const int x = KeyOr(in, "export_calc_x", 5), y = KeyOr(in, "export_calc_y", 5);
    const int w = KeyOr(in, "export_calc_w", pageW), h = KeyOr(in, "export_calc_h", pageH);
    PrintOp pic;
    pic.name = QStringLiteral("ListBoxItem10");
    pic.calculator = true;
    pic.x = left + x;
    pic.y = y0 - y - h;
    pic.w = w;
    pic.h = h;
    ops.push_back(pic);
    text(in.calcCaption, left + x + 60, y0 - y, caption, captionSize);
    lastH = h;
  }

  if (!in.title.isEmpty()) {
    const bool chinese = BoolKey(in, "export_title_lang", in.chinese);
    text(in.title, left + KeyOr(in, "export_title_x", 5), y0 - KeyOr(in, "export_title_y", 5),
         chinese ? PrintFont::Chinese : PrintFont::LatinBoldItalic, KeyOr(in, "export_title_size", 12));
  }
  if (!in.version.isEmpty()) {
    const bool chinese = BoolKey(in, "export_version_lang", in.chinese);
    // The version drops by the height of the last picture added plus 150. With no pages, curves or
    // calculator, lastH is 0, giving 4454 - 5 - 150 = 4299 by default.
    text(in.version, left + KeyOr(in, "export_version_x", 5),
         y0 - KeyOr(in, "export_version_y", 5) - lastH - 150,
         chinese ? PrintFont::Chinese : PrintFont::LatinBoldItalic, KeyOr(in, "export_version_size", 12));
  }
  return ops;
}
