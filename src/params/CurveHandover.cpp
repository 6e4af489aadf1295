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
  for (int k = 0; k < 64; ++k)
    m.CurveValues[static_cast<size_t>(k)] = o.original[static_cast<size_t>(k)] * 256 / o.valueScale;
  const std::vector<int> points = ExtractControlPoints(m.CurveValues.data(), 63, kMaxCurveNodes);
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
  auto unchanged = [&](int k) {
    return m.CurveValues[static_cast<size_t>(k)] == o.loaded[static_cast<size_t>(k)];
  };
  if (o.mode == kModeRpmCurve) {
    bool edited = false;
    for (int k = 0; k < 64; ++k) {
      if (unchanged(k)) continue;
      edited = true;
      const long double r =
          static_cast<long double>(m.CurveValues[static_cast<size_t>(k)]) * o.yScale + o.low;
      PutWord(out, k, static_cast<int>(std::trunc(r)));
    }
    // An edited curve ends at the highest RPM.
    if (edited) PutWord(out, 63, o.high);
    return Hex(out);
  }
  for (int k = 0; k < 256; ++k)
    if (!unchanged(k))
      out[static_cast<size_t>(k)] = static_cast<uint8_t>(m.CurveValues[static_cast<size_t>(k)] & 0xFF);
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
  for (int k = 0; k < m.BarCount; ++k) {
    if (m.value(k) == o.loaded[static_cast<size_t>(k)]) continue;
    const int v = static_cast<int>(std::trunc(m.value(k)));
    if (o.mode == kModeRpmBars)
      PutWord(out, k, v);
    else
      out[static_cast<size_t>(k)] = static_cast<uint8_t>(v & 0xFF);
  }
  return Hex(out);
}
