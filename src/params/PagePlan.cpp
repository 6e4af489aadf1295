/*
 * Builds a PagePlan from a Profile. For each page it walks the comma-separated group list, opens a
 * box at each "-", and turns each valid item index into a PlannedItem with its combo entries, spin
 * or track limits and default curve. Every conversion for an item is tried before the item takes a
 * row, and entries that fail go to skipped with a reason. Curve items in the RPM modes take their
 * end values from the selected entries of linked items, found through PagePlan::find or in the
 * page under construction. Geometry advances by kRowPitch per row and grows the enclosing box as
 * rows are added.
 */
#include "params/PagePlan.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "app/Utils.h"
#include "params/BlockMapping.h"

namespace {

const QString kDefaultMarker = QStringLiteral("(*)");

// Every default marker is stripped before parsing, so "5 (*)" reads as 5. NaN and infinities are
// refused.
std::optional<double> Number(QString text) {
  text.remove(kDefaultMarker);
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Only decimal text is accepted, with surrounding blanks ignored; anything else, including the
// empty text, gives nullopt.
std::optional<int> Integer(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace

// A non-empty link that is not a decimal number names no item.
std::optional<int> LinkedItemIndex(const QString& link, int fallback) {
  return link.isEmpty() ? std::optional<int>(fallback) : Integer(link);
}

namespace {

// A group-list entry that names an item: decimal digits only.
std::optional<int> GroupIndex(const QString& entry) {
  // One to nine digits with no sign, so the value always fits an int and is never negative.
  static const QRegularExpression digits(QStringLiteral("^\\s*[0-9]{1,9}\\s*$"));
  if (!digits.match(entry).hasMatch()) return std::nullopt;
  return entry.trimmed().toInt();
}

// Custom-integer limits may be any finite numbers. The tenths mode takes integer limits and scales
// them, so mincustom 5 and maxcustom 250 give 0.5 to 25.0 in steps of 0.1. Limits that do not
// parse, or that run backwards, reject the item.
bool PlanSpin(const ITEM& it, int mode, bool chinese, PlannedItem& out) {
  if (mode == kModeCustomInt) {
    const auto lo = Number(it.mincustom), hi = Number(it.maxcustom);
    if (!lo || !hi || *lo > *hi) return false;
    out.spinMin = *lo;
    out.spinMax = *hi;
    out.spinStep = 1;
    out.spinDecimals = 0;
  } else {
    const auto lo = Integer(it.mincustom), hi = Integer(it.maxcustom);
    if (!lo || !hi || *lo > *hi) return false;
    out.spinMin = *lo * 0.1;
    out.spinMax = *hi * 0.1;
    out.spinStep = 0.1;
    out.spinDecimals = 1;
  }
  out.spinValue = out.spinMin;
  out.unit = chinese ? it.cunit : it.eunit;
  return true;
}

bool PlanTrack(const ITEM& it, const QString& valueList, PlannedItem& out) {
  // A max of "0" means the limits come from the value list: the first and last entries bound the
  // bar and the gap between the first two is the step, so "10,20,...,100" gives 10..100 in steps
  // of 10. Fewer than two entries, or a step that is not positive, rejects the item.
  if (it.max == QLatin1String("0")) {
    const auto list = TryExpandValueList(valueList);
    if (!list || list->size() < 2) return false;
    const auto lo = Number(list->first()), hi = Number(list->last()), second = Number(list->at(1));
    if (!lo || !hi || !second) return false;
    const double step = *second - *lo;
    if (step <= 0 || *lo > *hi) return false;
    out.trackMin = *lo;
    out.trackMax = *hi;
    out.trackStep = step;
    // The marker gives the entry's position, not its number.
    const double v = FindDefaultIndex(*list);
    // A start value outside the limits falls back to the lowest limit.
    out.trackValue = (v < *lo || v > *hi) ? *lo : v;
    return true;
  }
  // Otherwise min and max are the limits, with step 1 and the bar starting at min.
  const auto lo = Number(it.min), hi = Number(it.max);
  if (!lo || !hi || *lo > *hi) return false;
  out.trackMin = *lo;
  out.trackMax = *hi;
  out.trackStep = 1;
  out.trackValue = *lo;
  return true;
}

}  // namespace

// Only std::exception and types derived from it become nullopt; anything else thrown passes on to
// the caller.
std::optional<QStringList> TryExpandValueList(const QString& text) {
  try {
    return ExpandValueList(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// An empty list also gives 0, so callers that need a real entry check for emptiness themselves.
int FindDefaultIndex(const QStringList& entries) {
  for (int i = 0; i < entries.size(); ++i)
    if (entries[i].contains(kDefaultMarker)) return i;
  return 0;
}

std::optional<int> RpmOfEntry(const QString& entry) {
  const qsizetype at = entry.indexOf(QLatin1String("rpm"));
  if (at < 0) return std::nullopt;
  // The whole number before "rpm", with its sign; one that does not fit an
  // int is no limit.
  static const QRegularExpression trailing(QStringLiteral("([+-]?[0-9]+)\\s*$"));
  // Only the text before the first "rpm" counts: "3000 rpm (*)" and "3000rpm" both give 3000,
  // while "fast rpm" has no trailing digits and gives nullopt.
  const auto m = trailing.match(entry.left(at));
  if (!m.hasMatch()) return std::nullopt;
  bool ok = false;
  const int rpm = m.captured(1).toInt(&ok);
  if (!ok) return std::nullopt;
  return rpm;
}

// The RPM modes keep 64 values of two bytes each, hence 128 bytes.
int CurveBytes(int mode) {
  switch (EffectiveMode(mode)) {
    case kModeRpmBars:
    case kModeRpmCurve:
      return 128;
    case kModeBytes256Bars:
    case kModeCurve256:
      return 256;
    case kModeCurve64:
      return 64;
    default:
      return 0;
  }
}

QString DefaultCurveHex(int mode, int low, int high) {
  const int m = EffectiveMode(mode);
  std::vector<uint8_t> bytes(static_cast<size_t>(CurveBytes(m)));
  if (m == kModeRpmBars || m == kModeRpmCurve) {
    // Value i is low + 4*i*(high-low)/256, truncated, so the last of the 64 values stops short of
    // high: low 1000 and high 9000 give 1000, 1125, … 8875.
    const float step = static_cast<float>(high - low) / 256.0f;
    for (int i = 0; i < 64; ++i) {
      const double v = std::trunc(4.0 * i * static_cast<double>(step) + low);
      // Each value is clamped into 16 bits and stored high byte first.
      const auto w = static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
      bytes[2 * i] = static_cast<uint8_t>(w >> 8);
      bytes[2 * i + 1] = static_cast<uint8_t>(w & 0xFF);
    }
  } else if (m == kModeCurve64) {
    std::fill(bytes.begin(), bytes.end(), uint8_t{4});
  } else {
    // For modes 4 and 8 the bytes count from 0 up to 255. A non-curve mode has no bytes and gives
    // an empty text.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  }
  return BytesToHex(bytes.data(), static_cast<int>(bytes.size()));
}

QString ItemLimitsProblem(const ITEM& it, int entryCount) {
  const int mode = EffectiveMode(it.mode);
  auto whole = [](const QString& text, int lo, int hi) -> std::optional<int> {
    const auto v = Integer(text);
    if (!v || *v < lo || *v > hi) return std::nullopt;
    return v;
  };
  if ((mode == kModeOption || mode == kModeCustomInt || mode == kModeCustomTenths) &&
      it.min != QLatin1String("0")) {
    // The stored value is the index plus min, in one byte: min read as the
    // show and collect read it.
    const int highest = std::max(entryCount - 1, 0);
    // With 7 entries and min 250, the highest stored value is 250+6 = 256, which does not fit, so
    // the item is refused. A min that StoredOffset cannot read is refused as well.
    const std::optional<int> offset = StoredOffset(it);
    if (!offset || *offset + highest > 255)
      return QStringLiteral("min %1 does not leave room for %2 entries in a byte")
          .arg(it.min)
          .arg(entryCount);
  }
  // Track limits given directly must be whole numbers in 0..255 and in order. With max "0" the
  // limits come from the value list instead and are not checked here.
  if ((mode == kModeTrack5 || mode == kModeTrack6) && it.max != QLatin1String("0")) {
    const auto lo = whole(it.min, 0, 255), hi = whole(it.max, 0, 255);
    if (!lo || !hi || *lo > *hi)
      return QStringLiteral("limits %1..%2 are not within a byte").arg(it.min, it.max);
  }
  // Both custom modes need whole custom limits in 0..65535, whatever PlanSpin accepted before.
  if (mode == kModeCustomInt || mode == kModeCustomTenths) {
    if (!whole(it.mincustom, 0, 0xFFFF) || !whole(it.maxcustom, 0, 0xFFFF))
      return QStringLiteral("custom limits %1..%2 are not 16-bit numbers").arg(it.mincustom, it.maxcustom);
  }
  // An empty text means the limits can hold the item's values.
  return QString();
}

// Only pages already pushed to plan.pages are searched. The pointer stays valid until pages is
// changed.
const PlannedItem* PagePlan::find(int index) const {
  for (const PlannedPage& page : pages)
    for (const PlannedItem& item : page.items)
      if (item.index == index) return &item;
  return nullptr;
}

PagePlan PlanPages(const Profile& profile, bool chinese) {
  PagePlan plan;
  // placed spans all pages, so an item index can appear on only one page; a second mention
  // anywhere is skipped.
  QSet<int> placed;
  bool modeSelectorPlaced = false;

  for (int p = 0; p < profile.tabCount; ++p) {
    const TAB& tab = profile.tabs[static_cast<size_t>(p)];
    PlannedPage page;
    page.caption = chinese ? tab.cname : tab.ename;
    page.icon = tab.icon;
    int box = -1;
    int row = 0;

    // Rows placed directly on the page (box -1) make nothing grow.
    auto parentGrows = [&](int by) {
      if (box >= 0) page.boxes[static_cast<size_t>(box)].height += by;
    };

    for (const QString& entry : SplitText(",", tab.group)) {
      if (entry == QLatin1String("-")) {
        PlannedBox b;
        if (box >= 0) {
          const PlannedBox& prev = page.boxes[static_cast<size_t>(box)];
          // A new box starts 20 below the previous one. For example, a box at y 8 holding two rows
          // (height 20 + 80) puts the next box at 128.
          b.y = prev.y + prev.height + 20;
        } else {
          // After rows placed directly on the page, below the last of them.
          b.y = kFirstBoxY + kRowPitch * row;
        }
        page.boxes.push_back(b);
        box = static_cast<int>(page.boxes.size()) - 1;
        // Rows count from 0 again inside the new box.
        row = 0;
        continue;
      }
      const auto n = GroupIndex(entry);
      if (!n || *n >= profile.itemCount || placed.contains(*n)) {
        plan.skipped << entry;
        plan.reasons << QStringLiteral("page %1: group entry \"%2\" %3")
                            .arg(p + 1)
                            .arg(entry, !n ? QStringLiteral("is not an item index")
                                        : *n >= profile.itemCount
                                            ? QStringLiteral("names no item of the profile")
                                            : QStringLiteral("is listed twice"));
        continue;
      }
      const ITEM& it = profile.items[static_cast<size_t>(*n)];
      const int mode = EffectiveMode(it.mode);
      // Entries, units and captions all follow the chosen language.
      const QString& valueList = chinese ? it.cvalue : it.evalue;

      PlannedItem item;
      item.index = *n;
      item.suffix = QString::number(*n);
      item.mode = mode;
      item.caption = chinese ? it.cname : it.ename;

      // Everything that can fail to convert is settled before the item takes
      // a row, so a malformed item leaves no gap and no half-built widgets.
      bool ok = true;
      if (HasOptionCombo(mode)) {
        const auto entries = TryExpandValueList(valueList);
        if (entries) {
          item.entries = *entries;
          // An empty list gets no selection (-1). Otherwise the marked entry is selected, or the
          // first when none is marked.
          item.selected = item.entries.isEmpty() ? -1 : FindDefaultIndex(item.entries);
        } else {
          ok = false;
        }
        // In the custom modes the combo is 120 wide, ending at x0+290, just before the spin box at
        // x0+292.
        item.comboWidth = (mode == kModeCustomInt || mode == kModeCustomTenths) ? 120 : 200;
      }
      if (ok && (mode == kModeCustomInt || mode == kModeCustomTenths)) ok = PlanSpin(it, mode, chinese, item);
      if (ok && (mode == kModeTrack5 || mode == kModeTrack6)) ok = PlanTrack(it, valueList, item);
      QString why = ok ? QString() : QStringLiteral("has a value list or limits that do not convert");
      if (ok) {
        // The limit check runs only once the lists have converted, and it gets 0 entries for modes
        // without a combo.
        why = ItemLimitsProblem(it, static_cast<int>(item.entries.size()));
        if (!why.isEmpty()) ok = false;
      }
      if (!ok) {
        plan.skipped << entry;
        // Pages and items are reported 1-based, so group entry 4 is reported as item 5, matching
        // the item5_ keys.
        plan.reasons << QStringLiteral("page %1: item %2 %3").arg(p + 1).arg(*n + 1).arg(why);
        continue;
      }
      if (IsCurveMode(mode)) {
        int low = 0, high = 0;
        if (mode == kModeRpmBars || mode == kModeRpmCurve) {
          // Links default to the two items before this one: item 10 takes its low end from item 8
          // and its high end from item 9.
          auto linked = [&](const QString& link, int fallback) -> std::optional<int> {
            const int idx = LinkedItemIndex(link, fallback).value_or(-1);
            const PlannedItem* other = plan.find(idx);
            if (!other) {
              // Items of the page being planned are not in plan.pages yet.
              for (const PlannedItem& i : page.items)
                if (i.index == idx) other = &i;
            }
            // A linked item that is missing, has no selection, or whose entry carries no rpm
            // number leaves that end unknown.
            if (!other || other->selected < 0 || other->selected >= other->entries.size())
              return std::nullopt;
            return RpmOfEntry(other->entries[other->selected]);
          };
          const auto lo = linked(it.minlink, *n - 2), hi = linked(it.maxlink, *n - 1);
          // Without both ends the curve starts flat at zero.
          if (lo && hi) {
            low = *lo;
            high = *hi;
          }
        }
        item.curveHex = DefaultCurveHex(mode, low, high);
      }

      // The index is marked placed only here, so a refused item that is mentioned again is tried
      // and reported again rather than called a duplicate.
      placed.insert(*n);
      item.box = box;
      // Rows in a box start at kBoxX0; rows directly on the page start at kPageX0.
      item.x0 = box >= 0 ? kBoxX0 : kPageX0;
      parentGrows(kRowPitch);
      // The mode selector goes before the first item of page 1 even when
      // that item is hidden, so a page 1 of hidden items still offers it.
      if (p == 0 && row == 0 && profile.siteEnabled && !modeSelectorPlaced) {
        PlannedModeSelector sel;
        sel.box = box;
        sel.row = row;
        sel.x0 = item.x0;
        sel.entries =
            TryExpandValueList(chinese ? profile.siteCValue : profile.siteEValue).value_or(QStringList());
        sel.selected = sel.entries.isEmpty() ? -1 : FindDefaultIndex(sel.entries);
        page.modeSelector = sel;
        modeSelectorPlaced = true;
        // The selector fills rows 0 and 1, so the first item moves to row 2 and the box grows by
        // two more rows.
        row = 2;
        parentGrows(2 * kRowPitch);
      }
      if (mode == kModeHidden) {
        // A hidden item takes no row and no space.
        parentGrows(-kRowPitch);
        // A hidden item keeps the current row number, which the next visible item also gets.
        item.row = row;
        page.items.push_back(item);
        continue;
      }
      item.row = row;
      page.items.push_back(item);
      ++row;
    }

    int bottom = 0;
    // With no box on the page, the page ends at the widget line of the next free row: 3 rows give
    // 22+120 = 142. Otherwise the bottom of the lowest box counts.
    if (box < 0) bottom = WidgetY(row);
    for (const PlannedBox& b : page.boxes) bottom = std::max(bottom, b.y + b.height);
    page.contentHeight = bottom;
    plan.pages.push_back(std::move(page));
  }
  return plan;
}
