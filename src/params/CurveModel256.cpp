#include "params/CurveModel256.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "params/CurveMath.h"

namespace {
template <typename A>
auto& at(A& a, int i) {
  return a[static_cast<size_t>(i)];
}
}  // namespace

CurveModel256::CurveModel256() {
  CurvePoints[0] = 0;
  CurvePoints[1] = 255;
}

int CurveModel256::indexAt(double x) const {
  int c = std::clamp(RoundEven(static_cast<long double>(x) * 0.5L) - 8, 0, 255);
  if (is64()) c /= 4;
  return c;
}

int CurveModel256::valueAt(double y) {
  return std::clamp(static_cast<int>(std::trunc(kPlotHeight - y)) - 16, 0, 255);
}

QPointF CurveModel256::plotPoint(int index) const {
  return {16.0 + index * static_cast<double>(XStep), 271.0 - at(CurveValues, index)};
}

bool CurveModel256::lockColoured(int k, bool rpmLabels) const {
  return rpmLabels && at(CurvePoints, k) > LockIndex - 1;
}

// The first interior point at c, or just right of it with a value close to v.
// A removal in the 64-value form, or among more than 16 points, only counts
// points left of the locked part.
int CurveModel256::nearPoint(int c, int v, bool forRemoval) const {
  const int d = is64() ? 4 : 8;
  for (int k = 1; k < PointCount - 1; ++k) {
    const int x = at(CurvePoints, k);
    if (forRemoval && (is64() || PointCount > 16) && !(x < LockIndex - 1)) continue;
    if (x == c || (x > c && x - c < d && std::abs(at(CurveValues, x) - v) < d)) return k;
  }
  return -1;
}

int CurveModel256::applyValueRules(int k, int c, int v, int target) {
  const int x = at(CurvePoints, k);
  const bool m64 = is64();
  // A drag writes the point's own index: a point of the locked part stays
  // locked wherever the mouse is.
  const bool locked = m64 && (c >= LockIndex - 1 || target >= LockIndex - 1);
  auto lowerEarlier = [&] {
    for (int j = k - 1; j >= 1; --j) at(CurveValues, at(CurvePoints, j)) = std::min(valueAtPoint(j), v);
  };
  if (x == 0) {
    if (m64) v = 0;
  } else if (x == 63 && m64) {
    v = 255;
    lowerEarlier();
  } else if (x == 255) {
    lowerEarlier();
  } else if (locked) {
    v = 255;
  } else {
    v = std::max(v, valueAtPoint(k - 1));
  }
  if (!locked) {
    for (int j = k + 1; j < PointCount; ++j)
      if (valueAtPoint(j) < v) at(CurveValues, at(CurvePoints, j)) = v;
    at(CurveValues, target) = v;
  }
  return v;
}

void CurveModel256::leftPress(double x, double y) {
  const int c = indexAt(x);
  int v = valueAt(y);
  int sel = -1;
  for (int k = 0; k < PointCount; ++k) {
    if (c == at(CurvePoints, k)) {
      sel = k;
      break;
    }
    if (c < at(CurvePoints, k) && PointCount < std::min(PointLimit, 64)) {
      std::copy_backward(CurvePoints.begin() + k, CurvePoints.begin() + PointCount,
                         CurvePoints.begin() + PointCount + 1);
      at(CurvePoints, k) = c;
      ++PointCount;
      sel = k;
      break;
    }
  }
  if (sel < 0) sel = nearPoint(c, v, false);
  if (sel >= 0) {
    Dragging = true;
    SelectedPoint = sel;
    v = applyValueRules(sel, c, v, c);
  }
  InterpolateCurve();
  setTip(c, v, true);
}

void CurveModel256::rightPress(double x, double y) {
  // A removal shifts the points under the selection: a drag under way ends
  // here, or another point (the end point) would follow the mouse.
  Dragging = false;
  const int c = indexAt(x);
  const int v = valueAt(y);
  if (PointCount > 1) {
    const int k = nearPoint(c, v, true);
    if (k >= 0) {
      std::copy(CurvePoints.begin() + k + 1, CurvePoints.begin() + PointCount, CurvePoints.begin() + k);
      --PointCount;
    }
  }
  InterpolateCurve();
  setTip(c, v, true);
}

void CurveModel256::move(double x, double y) {
  tipPos_ = QPointF(x > 440 ? x - 95 : x + 5, y - 8);
  const int c = indexAt(x);
  int v = valueAt(y);
  if (Dragging) {
    const int k = SelectedPoint;
    // A point of the locked part stays where it is: moved out, it would
    // take the lock's first index with it and let that fall below 255.
    const bool lockedPoint = is64() && at(CurvePoints, k) >= LockIndex - 1;
    if (k > 0 && k < PointCount - 1 && !lockedPoint && at(CurvePoints, k - 1) < c &&
        c < at(CurvePoints, k + 1))
      at(CurvePoints, k) = c;
    v = applyValueRules(k, c, v, at(CurvePoints, k));
    InterpolateCurve();
  }
  setTip(c, v, false);
}

void CurveModel256::InterpolateCurve() {
  kept_.interpolate(CurveValues.data(), CurvePoints.data(), PointCount, true);
}

void CurveModel256::keepUnmatchedSegments() {
  kept_.keepUnmatched(CurveValues.data(), CurvePoints.data(), PointCount);
}

void CurveModel256::reset() {
  Dragging = false;
  kept_.clear();
  CurvePoints[0] = 0;
  CurveValues[0] = 0;
  if (!is64()) {
    PointCount = 2;
    CurvePoints[1] = 255;
    CurveValues[255] = 255;
    InterpolateCurve();
    return;
  }
  // A lock index outside 1..64 resets like the nearest one inside: nothing
  // locked below 1, the whole curve free above 64.
  const int lock = std::clamp(LockIndex, 1, 64);
  const int e = std::max(lock - 1, 1);
  at(CurveValues, e) = 255;
  CurveValues[63] = 255;
  PointCount = 0;
  CurvePoints[static_cast<size_t>(PointCount++)] = 0;
  if (e != 63) CurvePoints[static_cast<size_t>(PointCount++)] = e;
  CurvePoints[static_cast<size_t>(PointCount++)] = 63;
  InterpolateCurve();
  PointCount = 1;
  for (int i = e; i <= 63; ++i) at(CurvePoints, PointCount++) = i;
}

void CurveModel256::setTip(int c, int v, bool afterPress) {
  const QString gap = afterPress ? QStringLiteral("    ") : QStringLiteral("   ");
  if (is64()) {
    const long double y = static_cast<long double>(v + 1) * YScale + YOffset;
    tip_ = QStringLiteral("X: ") + QString::number(c + 1) + gap + QStringLiteral("Y: ") +
           QString::number(static_cast<double>(y), 'f', 0);
  } else {
    tip_ = QStringLiteral("X: ") + QString::number((c + 1) * 100 / 256) + QLatin1Char('%') + gap +
           QStringLiteral("Y: ") + QString::number((v + 1) * 100 / 256) + QLatin1Char('%');
  }
}
