#pragma once
// The parameter pages of a profile as plain data: which widgets each item
// gets, where they go, what they hold at first. The window builds widgets
// from this plan and nothing else, so every rule here is testable without
// a window.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "params/Profile.h"

// Geometry of one row (r counts rows within the current parent).
constexpr int kRowPitch = 40;
constexpr int kPageX0 = 25;
constexpr int kBoxX0 = 10;
constexpr int kBoxX = 9;
constexpr int kBoxWidth = 390;
constexpr int kBoxBaseHeight = 20;
constexpr int kFirstBoxY = 8;
inline int LabelY(int row) {
  return 25 + kRowPitch * row;
}
inline int WidgetY(int row) {
  return 22 + kRowPitch * row;
}

// The entries of a value list; a list that cannot be expanded gives nullopt.
std::optional<QStringList> TryExpandValueList(const QString& text);
// Index of the first entry carrying the default marker "(*)", 0 when none.
int FindDefaultIndex(const QStringList& entries);
// The integer written before the first "rpm" of an entry.
std::optional<int> RpmOfEntry(const QString& entry);
// The item a link field names (a decimal number); an empty field names the
// fallback.
std::optional<int> LinkedItemIndex(const QString& link, int fallback);
// Default curves as upper-case hex: 64 big-endian RPM values rising from low
// towards high (modes 3, 9), 64 bytes of 4 (mode 11), 0..255 (modes 4, 8).
QString DefaultCurveHex(int mode, int low, int high);
// Number of curve bytes an item of the mode keeps (0 for non-curve modes).
int CurveBytes(int mode);

struct PlannedItem {
  int index = 0;   // item index, also the widgets' Tag
  QString suffix;  // appended to "lItem", "cbItem", "eItem", "leItem"
  int mode = 0;    // effective mode
  int box = -1;    // -1: directly on the page; else index into boxes
  int row = 0;
  int x0 = kPageX0;
  QString caption;

  // Option combo (modes with HasOptionCombo): x0 + 170, width 200 or 120.
  QStringList entries;
  int selected = -1;
  int comboWidth = 200;

  // Spin box (modes 1, 2): x0 + 292, width 78, disabled at first.
  double spinMin = 0, spinMax = 0, spinStep = 1, spinValue = 0;
  int spinDecimals = 0;
  QString unit;

  // Track bar (modes 5, 6): x0 + 170, width 150; value label x0 + 320.
  double trackMin = 0, trackMax = 0, trackStep = 1, trackValue = 0;

  // Curve box (curve modes): x0 + 290, width 80, hidden, read-only.
  QString curveHex;
};

struct PlannedBox {
  int y = kFirstBoxY;
  int height = kBoxBaseHeight;
};

struct PlannedModeSelector {
  int box = -1;
  int row = 0;
  int x0 = kPageX0;
  QStringList entries;
  int selected = -1;
};

struct PlannedPage {
  QString caption;
  QString icon;
  std::vector<PlannedBox> boxes;
  std::vector<PlannedItem> items;  // in group-list order
  std::optional<PlannedModeSelector> modeSelector;
  int contentHeight = 0;  // bottom of the lowest row or box
};

struct PagePlan {
  std::vector<PlannedPage> pages;  // one per profile page
  // Group-list entries the plan left out (not an index, outside the items,
  // listed twice, or an item whose lists or limits do not convert).
  QStringList skipped;
  // Why each of them was left out, for the log.
  QStringList reasons;
  const PlannedItem* find(int index) const;
};

PagePlan PlanPages(const Profile& profile, bool chinese);

// Why the item's limits cannot hold its values (the offset `min` of an
// option list with entryCount entries, a track bar's `min`..`max`, the
// custom limits), or an empty text when they can. Values are kept in bytes,
// custom values in 16 bits.
QString ItemLimitsProblem(const ITEM& item, int entryCount);
