#pragma once
// Widgets of the parameter pages that Qt has no direct counterpart for, and
// the filter that hands focus, click and key events of item widgets to the
// window's item handlers.
#include <QObject>
#include <QSlider>

class TfrmInterface;
class QComboBox;
class QLabel;

// A widget that cannot show the device's value exactly keeps the device's
// bytes until the user changes it; the mark says so in its tooltip, and any
// change of the widget's value takes it away.
void MarkKept(QWidget* widget, const QString& tip);
void ClearKept(QWidget* widget);
bool IsKept(const QWidget* widget);
// A widget whose value the device's block cannot store: disabled for good,
// with a tooltip saying why.
void MarkNotStored(QWidget* widget, const QString& tip);
bool IsNotStored(const QWidget* widget);
// Enables an item widget unless its value cannot be stored.
void SetItemWidgetEnabled(QWidget* widget, bool enabled);

// The mode selector remembers the mode whose settings the fields were
// filled with (its entry, and the tip of a kept mode number the selector
// cannot show), so a mode change whose read did not happen can be taken
// back: a write stores the fields' values under the mode the selector shows.
void RememberShownMode(QComboBox* selector, int index, const QString& keptTip);
// Puts the selector back on the remembered mode, mark and all, without
// raising its change. False when it showed that mode's entry already, or
// remembers none (the fields hold no device's settings).
bool PutBackShownMode(QComboBox* selector);

// A caption is never cut: it takes the label's font when it fits, a smaller
// one down to a floor when that fits, and otherwise is elided with the
// whole text in its tooltip.
void FitCaption(QLabel* label, int width);

// A horizontal track bar over a range of numbers with a step (the positions
// of the slider are the steps from the lower limit).
class TrackBar : public QSlider {
  Q_OBJECT

 public:
  explicit TrackBar(QWidget* parent = nullptr);
  void setLimits(double min, double max, double step);
  double minimumValue() const { return min_; }
  double maximumValue() const { return max_; }
  double doubleValue() const;
  // Takes the nearest step within the limits.
  void setDoubleValue(double value);

 private:
  double min_ = 0, max_ = 0, step_ = 1;
};

// Installed on item widgets once their first value is set: focus-in goes to
// itemEnterFocus, a click on a curve box to itemClick, key presses of the
// name box to itemKeyDown (which may swallow them). A value widget without
// the focus passes the mouse wheel on to the page, so scrolling the page
// never changes a setting.
class ItemEventFilter : public QObject {
  Q_OBJECT

 public:
  explicit ItemEventFilter(TfrmInterface* window);
  enum Events { Focus = 1, Click = 2, Keys = 4, WheelWhenFocused = 8 };
  static void attach(QWidget* widget, TfrmInterface* window, int events);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TfrmInterface* window_;
};
