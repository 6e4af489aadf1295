#pragma once
// The PDF print as a plan: every picture and text line with its place on
// the one page, computed from the layout keys, the profile and the widget
// sizes. Tests check the plan; the painter only draws it.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

constexpr int kPrintPageWidth = 2479;
constexpr int kPrintPageHeight = 4508;

// The caption fonts: the writer's Chinese font, or a sans bold italic.
enum class PrintFont { Chinese, LatinBoldItalic };

struct PrintOp {
  enum Kind { Picture, Text } kind = Picture;
  // Picture: the image object's name ("header", "ListBoxItem2", "item5",
  // "ListBoxItem10"); Text: the text drawn.
  QString name;
  QString text;
  // PDF units, origin at the lower left, y upward. Pictures: lower left
  // corner and size; texts: start of the baseline.
  int x = 0, y = 0, w = 0, h = 0;
  PrintFont font = PrintFont::LatinBoldItalic;
  int size = 0;
  // What the picture shows: 0 header, p (1..6) page p, the item index of a
  // curve (see curveItem), or the calculator.
  int page = 0;
  int curveItem = -1;
  bool calculator = false;
};

struct PrintCurve {
  int index = 0;  // item index as written in the group list
  int mode = 0;   // 8, 9 or 11
  QString caption;
  int editorWidth = 0, editorHeight = 0;
};

struct PrintPage {
  QString caption;
  std::vector<PrintCurve> curves;  // in group-list order
};

struct PrintInput {
  QString controller;
  bool chinese = false;
  std::vector<PrintPage> pages;  // at most 6
  int pageAreaWidth = 412, pageAreaHeight = 522, buttonStripHeight = 80;
  int sheetPanelWidth = 749, sheetPanelHeight = 248;
  QString title, version, calcCaption;
  // An integer key of section "common" (nullopt when absent or unreadable).
  std::function<std::optional<int>(const QString& key)> key;
};

// No set-up sheet for these controllers.
bool PrintWithoutSheet(const QString& controller);
// The speed-calculator page is printed for these.
bool PrintWithCalculator(const QString& controller);

// The whole page in drawing order. The header comes first when the
// controller has a sheet.
std::vector<PrintOp> PlanPrint(const PrintInput& in);
