/*
 * Holds the value, snap step and hint of each wave-table slider, and keeps the values rising from
 * left to right. setValue snaps and clamps the value and, on a real change, runs changed. changed
 * lifts the slider to its left neighbour and, with the check box on, fills the sliders between the
 * adjustment's anchor and this slider along a straight line. It then pushes lower sliders on the
 * right up to it and refreshes every label. build must run first, since it sizes the slider
 * storage.
 */
#include "params/WaveTableModel.h"

#include <algorithm>
#include <cmath>

#include "params/CurveMath.h"

void WaveTableModel::build(int count, double minimum, double maximum) {
  BarCount = count;
  min_ = minimum;
  max_ = maximum;
  bars_.assign(static_cast<size_t>(count), Bar{minimum, 1, valueText(minimum)});
  labels_.assign(static_cast<size_t>(count), QString::fromLatin1(kUnsetLabel));
  last_.clear();
}

QString WaveTableModel::valueText(double v) {
  return QString::number(v, 'g', 15);
}

void WaveTableModel::checkBoxClick(bool checked) {
  checked_ = checked;
  LastBar = kNoBar;
  endAdjustment();
}

// x / f is rounded by NearestEven and multiplied back; a frequency of zero or less skips snapping.
// The result is always clamped to [min, max].
double WaveTableModel::snapped(int i, double x) const {
  const double f = bars_[static_cast<size_t>(i)].frequency;
  if (f > 0) x = static_cast<double>(NearestEven(static_cast<long double>(x) / f)) * f;
  return std::clamp(x, min_, max_);
}

void WaveTableModel::setQuietly(int i, double x) {
  Bar& b = bars_[static_cast<size_t>(i)];
  b.value = snapped(i, x);
  b.hint = valueText(b.value);
}

bool WaveTableModel::setValue(int i, double x) {
  if (i < 0 || i >= BarCount) return false;
  const double v = snapped(i, x);
  // An unchanged value runs no rules and reports false.
  if (v == bars_[static_cast<size_t>(i)].value) return false;
  bars_[static_cast<size_t>(i)].value = v;
  changed(i);
  return true;
}

void WaveTableModel::changed(int t) {
  double x = value(t);
  if (t > 0 && x < value(t - 1)) {
    // Snapped upward: a loaded neighbour between two steps must not leave
    // this slider below it.
    Bar& b = bars_[static_cast<size_t>(t)];
    const double left = value(t - 1);
    b.value = b.frequency > 0 ? std::ceil(left / b.frequency) * b.frequency : left;
    b.value = std::clamp(b.value, std::max(min_, left), max_);
    b.hint = valueText(b.value);
    x = b.value;
  }
  if (checked_) {
    if (t != adjusting_) {
      adjusting_ = t;
      anchor_ = LastBar;
    }
    LastBar = anchor_;
    // An anchor of kNoBar, as after a check box click or a drag start or end, means no fill. For
    // example, a at 0 with value 100 and b at 4 with value 500 gives slope 100, so sliders 1 to 3
    // become 200, 300 and 400 before snapping.
    if (LastBar < kNoBar && LastBar != t && LastBar < BarCount) {
      const int a = std::min(LastBar, t), b = std::max(LastBar, t);
      const double va = value(a), vb = value(b);
      const float slope = static_cast<float>((static_cast<long double>(vb) - va) / (b - a));
      for (int j = a + 1; j < b; ++j)
        setQuietly(j, static_cast<double>(NearestEven(static_cast<long double>(j - a) * slope)) + va);
    }
    LastBar = t;
  }
  // Sliders equal to x do not end the push: a fill towards a lower slider
  // on the right can leave lower ones behind them.
  for (int k = t + 1; k < BarCount && value(k) <= x; ++k)
    if (value(k) < x) setQuietly(k, x);
  bars_[static_cast<size_t>(t)].hint = valueText(value(t));
  last_ = hint(t);
  for (int i = 0; i < BarCount; ++i) labels_[static_cast<size_t>(i)] = hint(i);
}
