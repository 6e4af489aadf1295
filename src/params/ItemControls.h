#pragma once
// Widgets of the parameter pages that Qt has no direct counterpart for, and
// the filter that hands focus, click and key events of item widgets to the
// window's item handlers.
#include <QObject>
#include <QSlider>

class TfrmInterface;

// A horizontal track bar over a range of numbers with a step (the positions
// of the slider are the steps from the lower limit).
class TrackBar : public QSlider {
  Q_OBJECT

 public:
  explicit TrackBar(QWidget* parent = nullptr);
  void setLimits(double min, double max, double step);
  double minimumValue() const { return min_; }
  double maximumValue() const { return max_; }
  double stepValue() const { return step_; }
  double doubleValue() const;
  // Takes the nearest step within the limits.
  void setDoubleValue(double value);

 private:
  double min_ = 0, max_ = 0, step_ = 1;
};

// Installed on item widgets once their first value is set: focus-in goes to
// itemEnterFocus, a click on a curve box to itemClick, key presses of the
// name box to itemKeyDown (which may swallow them).
class ItemEventFilter : public QObject {
  Q_OBJECT

 public:
  explicit ItemEventFilter(TfrmInterface* window);
  enum Events { Focus = 1, Click = 2, Keys = 4 };
  static void attach(QWidget* widget, TfrmInterface* window, int events);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TfrmInterface* window_;
};
