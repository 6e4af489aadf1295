/*
 * Mouse editing of the 64-value curve. A press or move turns plot pixels into an index and a
 * value, selects or inserts a control point and writes its value. A right press removes an
 * interior point. Each event then calls InterpolateCurve, which refills the segments through
 * KeptSegments with no rising rule, and rewrites the tip. flat, reset and choosePreset replace the
 * whole curve and forget every kept segment.
 */
#include "params/CurveModel64.h"

#include <algorithm>
#include <cmath>

#include "params/CurveMath.h"

namespace {
template <typename A>
auto& at(A& a, int i) {
  return a[static_cast<size_t>(i)];
}
}  // namespace

CurveModel64::CurveModel64() {
  CurvePoints[0] = 0;
  CurvePoints[1] = 63;
}

int CurveModel64::indexAt(double x) const {
  // 8 pixels per index. For example, x = 100 gives 12.5, which rounds to 12, minus 2 gives index
  // 10.
  return std::clamp(RoundEven(static_cast<long double>(x) * 0.125L) - 2, 0, 63);
}

int CurveModel64::valueAt(double y) {
  // The lowest value the mouse gives is 8.
  return std::clamp(static_cast<int>(std::trunc(kPlotHeight - y)) - 16, 8, 255);
}

QPointF CurveModel64::plotPoint(int index) const {
  return {16.0 + index * static_cast<double>(XStep), 271.0 - at(CurveValues, index)};
}

void CurveModel64::leftPress(double x, double y) {
  const int c = indexAt(x);
  const int v = valueAt(y);
  for (int k = 0; k < PointCount; ++k) {
    // A press exactly on a point selects it. A press just left of a point inserts one there, but
    // only while the count is below min(PointLimit, 64). At the limit, a press between points
    // selects nothing.
    if (c == at(CurvePoints, k) || (c < at(CurvePoints, k) && PointCount < std::min(PointLimit, 64))) {
      if (c != at(CurvePoints, k)) {
        std::copy_backward(CurvePoints.begin() + k, CurvePoints.begin() + PointCount,
                           CurvePoints.begin() + PointCount + 1);
        at(CurvePoints, k) = c;
        ++PointCount;
      }
      Dragging = true;
      SelectedPoint = k;
      at(CurveValues, c) = v;
      break;
    }
  }
  InterpolateCurve();
  setTip(c, v);
}

void CurveModel64::rightPress(double x, double y) {
  // See CurveModel256::rightPress: a drag under way ends.
  Dragging = false;
  const int c = indexAt(x);
  const int v = valueAt(y);
  // Removal works only up to 16 points and needs an exact index match. The loop skips both end
  // points.
  if (PointCount > 1 && PointCount <= 16) {
    for (int k = 1; k < PointCount - 1; ++k) {
      if (at(CurvePoints, k) != c) continue;
      std::copy(CurvePoints.begin() + k + 1, CurvePoints.begin() + PointCount, CurvePoints.begin() + k);
      --PointCount;
      break;
    }
  }
  InterpolateCurve();
  setTip(c, v);
}

void CurveModel64::move(double x, double y) {
  tipPos_ = QPointF(x > 440 ? x - 95 : x + 5, y - 8);
  const int c = indexAt(x);
  const int v = valueAt(y);
  if (Dragging) {
    const int k = SelectedPoint;
    // Only an interior point moves, and only strictly between its neighbours. An end point keeps
    // its index and changes only its value.
    if (k > 0 && k < PointCount - 1 && at(CurvePoints, k - 1) < c && c < at(CurvePoints, k + 1))
      at(CurvePoints, k) = c;
    at(CurveValues, at(CurvePoints, k)) = v;
    InterpolateCurve();
  }
  setTip(c, v);
}

void CurveModel64::InterpolateCurve() {
  kept_.interpolate(CurveValues.data(), CurvePoints.data(), PointCount, false);
}

void CurveModel64::keepUnmatchedSegments() {
  kept_.keepUnmatched(CurveValues.data(), CurvePoints.data(), PointCount);
}

void CurveModel64::flat(int value) {
  Dragging = false;
  kept_.clear();
  // Clears the first 16 point slots and leaves the two end points 0 and 63.
  std::fill(CurvePoints.begin(), CurvePoints.begin() + 16, 0);
  CurvePoints[1] = 63;
  PointCount = 2;
  CurveValues.fill(value);
}

void CurveModel64::reset() {
  flat(32);
}

QStringList CurveModel64::presetsFor(const QString& topLabel) {
  if (topLabel == QLatin1String("16k")) {
    ValueScale = 32;
    return {"0.5k", "1k", "2k", "4k", "6k", "8k", "10k", "12k", "14k", "16k"};
  }
  ValueScale = 64;
  return {"1k", "2k", "4k", "8k", "12k", "16k", "20k", "24k", "28k", "32k"};
}

void CurveModel64::choosePreset(int index) {
  static constexpr int kValues[] = {8, 16, 32, 64, 96, 128, 160, 192, 224, 256};
  // Entries 1..9 pick their value. -1 and anything else give 8, as entry 0 does.
  flat(index >= 1 && index <= 9 ? kValues[index] : kValues[0]);
}

void CurveModel64::setTip(int c, int v) {
  // X is in half-percent steps of the 64 indexes. For example, c = 10 gives 31.25, which rounds to
  // 31, so 15.5%.
  const double x = RoundEven(static_cast<long double>(c) * 100 * 0.03125L) * 0.5;
  // Y is in 0.5k steps. For example, v = 255 with ValueScale 64 gives 64, so 32k; with ValueScale
  // 32 it gives 16k.
  const double y = RoundEven(static_cast<long double>(v + 1) / 256 * ValueScale) * 0.5;
  tip_ = QStringLiteral("X: ") + QString::number(x) + QStringLiteral("%   Y: ") + QString::number(y) +
         QLatin1Char('k');
}
