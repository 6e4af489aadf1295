#include "params/CurveHandover.h"

#include <algorithm>
#include <cmath>

#include "app/Utils.h"
#include "params/CurveMath.h"
#include "params/CurveModel256.h"
#include "params/CurveModel64.h"
#include "params/PagePlan.h"
#include "params/Profile.h"
#include "params/WaveTableModel.h"

namespace {

const QString kBrakeFrequencyName = QString::fromUtf8("刹车频率");

CurveRefusal BadData() {
  return {QStringLiteral("curve_bad_data"),
          QStringLiteral("The curve of this item cannot be read; it is kept as it is.")};
}
CurveRefusal NoLimits() {
  return {QStringLiteral("curve_no_limits"),
          QStringLiteral("The items this curve takes its RPM range or lock from are missing or have no "
                         "usable selection; the curve is kept as it is.")};
}
CurveRefusal BadLimits() {
  return {QStringLiteral("curve_bad_limits"),
          QStringLiteral("The highest RPM must be above the lowest RPM to edit this curve.")};
}

QStringList PercentLabels(bool descending) {
  QStringList l{"0%", "12.5%", "25%", "37.5%", "50%", "62.5%", "75%", "87.5%", "100%"};
  if (descending) std::reverse(l.begin(), l.end());
  return l;
}

// The link number of an item field, filled with its default when empty.
std::optional<int> LinkNumber(QString& field, int fallback) {
  if (field.isEmpty()) field = QString::number(fallback);
  return LinkedItemIndex(field, fallback);
}

int Word(const std::vector<uint8_t>& b, int k) {
  return (b[static_cast<size_t>(2 * k)] << 8) | b[static_cast<size_t>(2 * k + 1)];
}
void PutWord(std::vector<uint8_t>& b, int k, int v) {
  v = std::clamp(v, 0, 65535);
  b[static_cast<size_t>(2 * k)] = static_cast<uint8_t>(v >> 8);
  b[static_cast<size_t>(2 * k + 1)] = static_cast<uint8_t>(v & 0xFF);
}

QString Hex(const std::vector<uint8_t>& b) {
  return BytesToHex(b.data(), static_cast<int>(b.size()));
}

// Whether any value shown differs from what the editor first showed.
bool Edited(const std::vector<int>& shown, const std::vector<double>& loaded) {
  for (size_t k = 0; k < shown.size(); ++k)
    if (shown[k] != loaded[k]) return true;
  return false;
}

// The words of an edited RPM table: loading may have changed what a word
// shows (the lock, the rising rule, the limits), so a word is kept only
// where it shows the value on the page; the others are the page's values.
// A kept word rounded up next to an equal value written anew would make the
// table fall; the later entry then takes the earlier word, which shows the
// same value.
template <typename Keeps, typename Encode>
void WriteShownWords(std::vector<uint8_t>& out, const std::vector<int>& shown, Keeps keeps, Encode encode) {
  int previous = 0;
  for (int k = 0; k < static_cast<int>(shown.size()); ++k) {
    const int v = shown[static_cast<size_t>(k)];
    const int original = Word(out, k);
    int w = keeps(original, v) ? original : encode(v);
    if (k > 0 && w < previous) w = previous;
    PutWord(out, k, w);
    previous = std::clamp(w, 0, 65535);
  }
}

}  // namespace

std::optional<std::vector<uint8_t>> DecodeCurveHex(const QString& hex, int bytes) {
  if (bytes <= 0 || hex.size() != 2 * bytes) return std::nullopt;
  const QByteArray text = hex.toLatin1();
  std::vector<uint8_t> out(static_cast<size_t>(bytes));
  if (HexToBytes(text.constData(), out.data(), out.size()) != bytes) return std::nullopt;
  return out;
}

std::variant<CurveOpening, CurveRefusal> PrepareCurveEditor(const ITEM& item, int tag, const QString& hex,
                                                            bool chinese, const LinkedComboLookup& combos) {
  CurveOpening o;
  o.mode = EffectiveMode(item.mode);
  o.bytes = CurveBytes(o.mode);
  const auto bytes = DecodeCurveHex(hex, o.bytes);
  if (!bytes) return BadData();
  o.original = *bytes;
  // The point table holds 64 entries.
  o.pointLimit = std::clamp(item.maxnode, 2, kMaxCurveNodes);
  o.detail = chinese ? item.cdetail : item.edetail;
  o.locklink = item.locklink;
  o.minlink = item.minlink;
  o.maxlink = item.maxlink;

  if (o.mode == kModeRpmCurve || o.mode == kModeRpmBars) {
    auto rpm = [&](QString& field, int fallback) -> std::optional<int> {
      const auto n = LinkNumber(field, fallback);
      if (!n) return std::nullopt;
      const auto combo = combos(*n);
      if (!combo || combo->selected < 0) return std::nullopt;
      return RpmOfEntry(combo->selectedText);
    };
    const auto low = rpm(o.minlink, tag - 2);
    const auto high = rpm(o.maxlink, tag - 1);
    if (!low || !high) return NoLimits();
    if (*high <= *low) return BadLimits();
    o.low = *low;
    o.high = *high;
  }

  switch (o.mode) {
    case kModeCurve256:
      o.yLabels = PercentLabels(true);
      o.xLabels = PercentLabels(false);
      break;
    case kModeRpmCurve: {
      const auto lockItem = LinkNumber(o.locklink, tag - 3);
      const auto lock = lockItem ? combos(*lockItem) : std::nullopt;
      if (!lock) return NoLimits();
      o.lockIndex = lock->selected;
      o.yScale = static_cast<float>(o.high - o.low) / 256.0f;
      o.yOffset = static_cast<float>(o.low);
      const int step = (o.high - o.low) / 8;
      for (int k = 0; k < 8; ++k) o.yLabels << QString::number(o.high - k * step);
      o.yLabels << QString::number(o.low);
      o.xLabels = QStringList{"1", "8", "16", "24", "32", "40", "48", "56", "64"};
      break;
    }
    case kModeCurve64:
      o.yScale = 0.25f;
      if (item.cname == kBrakeFrequencyName) {
        o.yLabels = QStringList{"16k", "14k", "12k", "10k", "8k", "6k", "4k", "2k", "0k"};
        o.valueScale = 32;
      } else {
        o.yLabels = QStringList{"32k", "28k", "24k", "20k", "16k", "12k", "8k", "4k", "0k"};
        o.valueScale = 64;
      }
      o.xLabels = PercentLabels(false);
      break;
    default:
      break;
  }
  return o;
}

void LoadCurveEditor(CurveModel256& m, CurveOpening& o) {
  m.PointLimit = o.pointLimit;
  m.YScale = o.yScale;
  m.YOffset = o.yOffset;
  if (o.mode == kModeRpmCurve) {
    m.XStep = 8.0f;
    m.LockIndex = o.lockIndex;
    m.CurveValues.fill(0);
    for (int k = 0; k < 64; ++k) {
      const int r = Word(o.original, k);
      int v = RoundEven(static_cast<long double>(r - o.low) / static_cast<long double>(o.yScale));
      if (k >= o.lockIndex - 1) v = 255;
      if (v < 0 || k == 0) v = 0;
      // Above the highest RPM: the plot ends at 255.
      v = std::min(v, 255);
      m.CurveValues[static_cast<size_t>(k)] = v;
      m.CurvePoints[static_cast<size_t>(k)] = k;
    }
    m.PointCount = 64;
    o.loaded.assign(m.CurveValues.begin(), m.CurveValues.begin() + 64);
    return;
  }
  m.XStep = 2.0f;
  m.LockIndex = 0;
  for (int k = 0; k < 256; ++k) m.CurveValues[static_cast<size_t>(k)] = o.original[static_cast<size_t>(k)];
  const std::vector<int> points = ExtractControlPoints(m.CurveValues.data(), 255, kMaxCurveNodes);
  std::copy(points.begin(), points.end(), m.CurvePoints.begin());
  m.PointCount = static_cast<int>(points.size());
  m.keepUnmatchedSegments();
  o.loaded.assign(m.CurveValues.begin(), m.CurveValues.end());
}

void LoadCurveEditor(CurveModel64& m, CurveOpening& o) {
  m.PointLimit = o.pointLimit;
  m.XStep = 8.0f;
  m.YScale = o.yScale;
  m.YOffset = o.yOffset;
  m.ValueScale = o.valueScale;
  // The bytes are the curve: the points and their values are those whose
  // lines store as the same bytes, as the curve was drawn before it was
  // written (byte * 256 / scale alone would step by 4 or 8 and need a
  // point at nearly every step).
  const std::vector<int> bytes(o.original.begin(), o.original.begin() + 64);
  const std::vector<int> points = FitStoredCurve(bytes, o.valueScale, m.CurveValues.data());
  std::copy(points.begin(), points.end(), m.CurvePoints.begin());
  m.PointCount = static_cast<int>(points.size());
  m.keepUnmatchedSegments();
  o.loaded.assign(m.CurveValues.begin(), m.CurveValues.end());
}

void LoadCurveEditor(WaveTableModel& m, CurveOpening& o) {
  const bool rpm = o.mode == kModeRpmBars;
  const int count = rpm ? 64 : 256;
  m.build(count, rpm ? o.low : 0, rpm ? o.high : 255);
  for (int k = 0; k < count; ++k) {
    // Loading raises each slider's change rules, in index order.
    if (rpm) {
      const int w = Word(o.original, k);
      m.setValue(k, w == 0 ? o.low : w);
      m.setFrequency(k, 50);
    } else {
      m.setValue(k, o.original[static_cast<size_t>(k)]);
    }
    m.setHint(k, WaveTableModel::valueText(m.value(k)));
  }
  o.loaded.clear();
  for (int k = 0; k < count; ++k) o.loaded.push_back(m.value(k));
}

QString CurveEditorResult(const CurveModel256& m, const CurveOpening& o) {
  std::vector<uint8_t> out = o.original;
  if (o.mode == kModeRpmCurve) {
    std::vector<int> shown(m.CurveValues.begin(), m.CurveValues.begin() + 64);
    if (!Edited(shown, o.loaded)) return Hex(out);
    // What a word shows on its own (no lock): only a word within the RPM
    // range that shows the same value is kept.
    auto keeps = [&](int r, int v) {
      if (r < o.low || r > o.high) return false;
      const int decoded = RoundEven(static_cast<long double>(r - o.low) / static_cast<long double>(o.yScale));
      return std::min(decoded, 255) == v;
    };
    WriteShownWords(out, shown, keeps, [&](int v) {
      return static_cast<int>(std::trunc(static_cast<long double>(v) * o.yScale + o.low));
    });
    // An edited curve ends at the highest RPM.
    PutWord(out, 63, o.high);
    return Hex(out);
  }
  for (int k = 0; k < 256; ++k) {
    const int v = m.CurveValues[static_cast<size_t>(k)];
    if (v != o.loaded[static_cast<size_t>(k)]) out[static_cast<size_t>(k)] = static_cast<uint8_t>(v & 0xFF);
  }
  return Hex(out);
}

QString CurveEditorResult(const CurveModel64& m, const CurveOpening& o) {
  std::vector<uint8_t> out = o.original;
  for (int k = 0; k < 64; ++k) {
    const int v = m.CurveValues[static_cast<size_t>(k)];
    if (v == o.loaded[static_cast<size_t>(k)]) continue;
    const int byte = RoundEven(static_cast<long double>(v) / 256 * o.valueScale);
    out[static_cast<size_t>(k)] = static_cast<uint8_t>(byte & 0xFF);
  }
  return Hex(out);
}

QString CurveEditorResult(const WaveTableModel& m, const CurveOpening& o) {
  std::vector<uint8_t> out = o.original;
  std::vector<int> shown;
  for (int k = 0; k < m.BarCount; ++k) shown.push_back(static_cast<int>(std::trunc(m.value(k))));
  if (!Edited(shown, o.loaded)) return Hex(out);
  if (o.mode != kModeRpmBars) {
    for (int k = 0; k < m.BarCount; ++k)
      out[static_cast<size_t>(k)] = static_cast<uint8_t>(shown[static_cast<size_t>(k)] & 0xFF);
    return Hex(out);
  }
  // A zero word shows as the lowest RPM.
  WriteShownWords(
      out, shown, [&](int r, int v) { return (r == 0 ? o.low : r) == v; }, [](int v) { return v; });
  return Hex(out);
}
