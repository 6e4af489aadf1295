/*
 * Keeps per-widget state as dynamic Qt properties, so the helpers read it back by the same names
 * without any widget subclass: the kept device value, the not-stored mark, the remembered mode
 * entry with its tip, and the event mask. The kept mark and the not-stored mark both set the
 * widget's tooltip. TrackBar maps a double range onto integer slider positions. One
 * ItemEventFilter per window routes focus, click, wheel and key events of item widgets to the
 * window, by the mask each widget was attached with.
 */
#include "params/ItemControls.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <cmath>

#include "app/TfrmInterface.h"

namespace {
const char* kEventsProperty = "itemEvents";
const char* kKeptProperty = "keptDeviceValue";
const char* kNotStoredProperty = "notStored";
const char* kShownModeProperty = "shownMode";
const char* kShownModeTipProperty = "shownModeKeptTip";
constexpr int kCaptionFloorPointSize = 9;
}  // namespace

void MarkKept(QWidget* widget, const QString& tip) {
  if (!widget) return;
  widget->setProperty(kKeptProperty, true);
  widget->setToolTip(tip);
}

void ClearKept(QWidget* widget) {
  // Only a kept widget loses its tooltip, so clearing an unmarked widget leaves a tooltip set by
  // other code, such as a not-stored reason, in place.
  if (!widget || !IsKept(widget)) return;
  widget->setProperty(kKeptProperty, false);
  widget->setToolTip(QString());
}

bool IsKept(const QWidget* widget) {
  return widget && widget->property(kKeptProperty).toBool();
}

void MarkNotStored(QWidget* widget, const QString& tip) {
  if (!widget) return;
  widget->setProperty(kNotStoredProperty, true);
  widget->setToolTip(tip);
  widget->setEnabled(false);
}

bool IsNotStored(const QWidget* widget) {
  return widget && widget->property(kNotStoredProperty).toBool();
}

void SetItemWidgetEnabled(QWidget* widget, bool enabled) {
  // A not-stored widget stays disabled whatever the caller asks.
  if (widget) widget->setEnabled(enabled && !IsNotStored(widget));
}

void RememberShownMode(QComboBox* selector, int index, const QString& keptTip) {
  if (!selector) return;
  selector->setProperty(kShownModeProperty, index);
  selector->setProperty(kShownModeTipProperty, keptTip);
}

bool PutBackShownMode(QComboBox* selector) {
  if (!selector) return false;
  const QVariant shown = selector->property(kShownModeProperty);
  // An invalid property means RememberShownMode never ran for this selector, so there is nothing
  // to put back.
  if (!shown.isValid()) return false;
  const int index = shown.toInt();
  const QString keptTip = selector->property(kShownModeTipProperty).toString();
  // An empty tip means the remembered mode was shown as an ordinary entry, so any kept mark is
  // cleared instead of set.
  const bool kept = !keptTip.isEmpty();
  const bool moved = selector->currentIndex() != index;
  if (moved) {
    // Quiet: the selector's change would read that mode again.
    const QSignalBlocker quiet(selector);
    selector->setCurrentIndex(index);
  }
  if (kept)
    MarkKept(selector, keptTip);
  else
    ClearKept(selector);
  return moved;
}

void FitCaption(QLabel* label, int width) {
  if (!label) return;
  const QString text = label->text();
  QFont font = label->font();
  // A little room for the label's own margins.
  const int room = width - 2;
  // Shrinks one point at a time and never below the floor: a 12-point caption that still overflows
  // tries 11, 10 and 9, then stops.
  while (QFontMetrics(font).horizontalAdvance(text) > room && font.pointSize() > kCaptionFloorPointSize)
    font.setPointSize(font.pointSize() - 1);
  label->setFont(font);
  const QFontMetrics metrics(font);
  // Only when even the floor size overflows is the text elided, with the whole text kept in the
  // tooltip.
  if (metrics.horizontalAdvance(text) > room) {
    label->setText(metrics.elidedText(text, Qt::ElideRight, room));
    label->setToolTip(text);
  }
}

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setTickPosition(QSlider::NoTicks);
  setSingleStep(1);
  setPageStep(1);
}

void TrackBar::setLimits(double min, double max, double step) {
  min_ = min;
  max_ = std::max(min, max);
  // A zero or negative step falls back to 1, which keeps the divisions below from dividing by
  // zero.
  step_ = step > 0 ? step : 1;
  // Tolerate the rounding of decimal steps: 0-1/0.1 has 11 positions.
  const double positions = std::floor((max_ - min_) / step_ + 1e-6);
  setRange(0, static_cast<int>(std::min(positions, 1e6)));
}

double TrackBar::doubleValue() const {
  // With min 0 and step 0.1, slider position 3 reads as 0.3.
  return min_ + value() * step_;
}

void TrackBar::setDoubleValue(double v) {
  // Clamps first, then rounds to the nearest step: 0.26 with min 0 and step 0.1 gives 2.6, which
  // rounds to position 3.
  setValue(static_cast<int>(std::lround((std::clamp(v, min_, max_) - min_) / step_)));
}

ItemEventFilter::ItemEventFilter(TfrmInterface* window) : QObject(window), window_(window) {}

void ItemEventFilter::attach(QWidget* widget, TfrmInterface* window, int events) {
  // One filter per window, found by name so rebuilt pages reuse it.
  auto* filter =
      window->findChild<ItemEventFilter*>(QStringLiteral("itemEventFilter"), Qt::FindDirectChildrenOnly);
  if (!filter) {
    filter = new ItemEventFilter(window);
    filter->setObjectName(QStringLiteral("itemEventFilter"));
  }
  // The shared filter reads this mask back to know which events to route for this widget.
  widget->setProperty(kEventsProperty, events);
  widget->installEventFilter(filter);
  // A combo's focus lands on its line edit when editable; ours are not.
}

bool ItemEventFilter::eventFilter(QObject* watched, QEvent* event) {
  // A widget without the property reads 0 and has none of its events routed.
  const int events = watched->property(kEventsProperty).toInt();
  switch (event->type()) {
    case QEvent::FocusIn:
      if (events & Focus) window_->itemEnterFocus(watched);
      break;
    case QEvent::MouseButtonRelease:
      if ((events & Click) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        window_->itemClick(watched);
      }
      break;
    case QEvent::Wheel:
      // The wheel event is swallowed even when no scroll area encloses the widget. Otherwise the
      // nearest enclosing scroll area's viewport gets it.
      if ((events & WheelWhenFocused) && !static_cast<QWidget*>(watched)->hasFocus()) {
        // Scroll the page the widget lies on instead.
        for (QWidget* p = static_cast<QWidget*>(watched)->parentWidget(); p; p = p->parentWidget())
          if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
            QApplication::sendEvent(area->viewport(), event);
            break;
          }
        return true;
      }
      break;
    case QEvent::KeyPress:
      if (events & Keys) {
        auto* key = static_cast<QKeyEvent*>(event);
        int code = key->key();
        window_->itemKeyDown(watched, code, key->modifiers());
        // The press is swallowed only when the code is zero after the window's handler has run.
        if (code == 0) return true;
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
