#pragma once
// What the wave-table adjuster does, without a widget: one slider per table
// entry (64 RPM values or 256 bytes), values that never fall from left to
// right, and with the check box on a straight fill between two successive
// adjustments. A slider keeps its value a multiple of its frequency within
// its limits and reports a change only when the value really changes.
#include <QString>
#include <vector>

class WaveTableModel {
 public:
  static constexpr int kNoBar = 256;
  static constexpr const char* kUnsetLabel = "15000";

  // Sliders at the minimum, frequency 1, hints the value text.
  void build(int count, double minimum, double maximum);

  int BarCount = 0;
  int LastBar = 0;

  double minimum() const { return min_; }
  double maximum() const { return max_; }
  double value(int i) const { return bars_[static_cast<size_t>(i)].value; }
  const QString& hint(int i) const { return bars_[static_cast<size_t>(i)].hint; }
  void setHint(int i, const QString& hint) { bars_[static_cast<size_t>(i)].hint = hint; }
  void setFrequency(int i, double f) { bars_[static_cast<size_t>(i)].frequency = f; }
  double frequency(int i) const { return bars_[static_cast<size_t>(i)].frequency; }
  // The rotated value label of slider i ("15000" until some slider changed).
  const QString& valueLabel(int i) const { return labels_[static_cast<size_t>(i)]; }
  // The label under the sliders: value of the slider changed last.
  const QString& lastValueText() const { return last_; }

  // A click on the check box, on or off: the last slider is forgotten.
  void checkBoxClick(bool checked);

  // One adjustment is a drag of a slider, or a run of changes of one slider
  // without a press (wheel notches, arrow keys): every step of it is filled
  // from the slider adjusted before it began, so the fill ends where the
  // adjustment ends. A press or a release of the mouse on a slider ends
  // the adjustment that runs.
  void beginDrag() { endAdjustment(); }
  void endDrag() { endAdjustment(); }

  // Sets slider i as the user or the loader does: snapped and limited; when
  // the value changes, the change rules run. Returns whether it changed.
  bool setValue(int i, double x);

  static QString valueText(double v);

 private:
  struct Bar {
    double value = 0;
    double frequency = 1;
    QString hint;
  };
  double snapped(int i, double x) const;
  // Sets slider i without running the change rules (its event detached).
  void setQuietly(int i, double x);
  void changed(int t);
  void endAdjustment() { adjusting_ = kNoBar; }

  double min_ = 0, max_ = 0;
  std::vector<Bar> bars_;
  std::vector<QString> labels_;
  QString last_;
  bool checked_ = false;
  int adjusting_ = kNoBar;  // slider of the adjustment that runs
  int anchor_ = kNoBar;     // slider adjusted before it
};
