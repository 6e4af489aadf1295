// The speed calculator page: its boxes' events and the recomputation.
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>

#include "app/TfrmInterface.h"
#include "tools/SpeedCalc.h"

namespace {
// What a key press in an input box does. The boxes take no edit of their
// own: every key that would change the text goes to calcTextBoxKeyDown.
// Keys that only move the caret or the focus, or copy, stay with the box.
enum class KeyRoute { Handler, Box, Confirm, Swallow };

KeyRoute routeOf(const QKeyEvent* e) {
  const int k = e->key();
  if (k == Qt::Key_Return || k == Qt::Key_Enter) return KeyRoute::Confirm;
  if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::SelectAll)) return KeyRoute::Box;
  switch (k) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
      return KeyRoute::Box;
    default:
      break;
  }
  if (k >= Qt::Key_F1 && k <= Qt::Key_F35) return KeyRoute::Box;
  // Paste, cut, undo and other shortcuts would edit the text.
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return KeyRoute::Swallow;
  return KeyRoute::Handler;
}

// The handler's key code: digits 48-57, numeric pad digits 96-105,
// Backspace 8, anything else 0.
int handlerKey(const QKeyEvent* e) {
  const int k = e->key();
  if (k >= Qt::Key_0 && k <= Qt::Key_9)
    return (e->modifiers() & Qt::KeypadModifier) ? 96 + (k - Qt::Key_0) : 48 + (k - Qt::Key_0);
  if (k == Qt::Key_Backspace) return kKeyBackspace;
  return 0;
}

BoxState stateOf(const QLineEdit* e) {
  BoxState s;
  s.text = e->text();
  s.caret = e->cursorPosition();
  if (e->hasSelectedText()) {
    s.selectionStart = e->selectionStart();
    s.selectionLength = e->selectionLength();
  } else {
    s.selectionStart = s.caret;
  }
  return s;
}

void setFontColor(QLineEdit* e, const QColor& colour) {
  QPalette p = e->palette();
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    p.setColor(g, QPalette::Text, colour);
  e->setPalette(p);
}

bool isInputBox(const TfrmInterface& w, const QObject* o) {
  const QLineEdit* boxes[] = {w.calcTextBox1, w.calcTextBox2, w.calcTextBox3,
                              w.calcTextBox4, w.calcTextBox5, w.calcTextBox6};
  for (const QLineEdit* b : boxes)
    if (b && b == o) return true;
  return false;
}

// The cell-voltage combos are known by name, as the handlers bound to them.
QComboBox* cellBox(QObject* o) {
  auto* combo = qobject_cast<QComboBox*>(o);
  if (!combo) return nullptr;
  const QString name = combo->objectName();
  if (name == QLatin1String("calcTextBox7") || name == QLatin1String("calcTextBox8") ||
      name == QLatin1String("calcTextBox9"))
    return combo;
  return nullptr;
}

// Routes the input boxes' keys, Return and focus leave to the calculator's
// handlers, and keeps the boxes from taking text by mouse (middle-button
// paste, drops). Watches the six line edits, the three combos and the
// combos' own line edits, which count as their combo.
class CalcBoxFilter : public QObject {
 public:
  explicit CalcBoxFilter(TfrmInterface* window) : QObject(window), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    QObject* box = boxOf(watched);
    switch (event->type()) {
      case QEvent::KeyPress:
        return keyPress(box, static_cast<QKeyEvent*>(event));
      case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Another window or the combo's own list taking the focus is no leave.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) leave(box);
        return false;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
        return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return true;
      default:
        return false;
    }
  }

 private:
  static QObject* boxOf(QObject* watched) {
    if (auto* combo = qobject_cast<QComboBox*>(watched ? watched->parent() : nullptr))
      if (combo->lineEdit() == watched) return combo;
    return watched;
  }

  bool keyPress(QObject* box, QKeyEvent* e) {
    const bool combo = qobject_cast<QComboBox*>(box) != nullptr;
    switch (routeOf(e)) {
      case KeyRoute::Box:
        return false;
      case KeyRoute::Swallow:
        return true;
      case KeyRoute::Confirm:
        if (combo) {
          edited_.removeAll(box);
          window_->calcTextBoxChange(box);
        } else {
          window_->calcChange(box);
        }
        return true;
      case KeyRoute::Handler: {
        if (combo && !edited_.contains(box)) edited_.append(box);
        const QString typed = e->text();
        window_->calcTextBoxKeyDown(box, handlerKey(e), typed.isEmpty() ? QChar() : typed.front());
        return true;
      }
    }
    return false;
  }

  // Leaving a combo after typing raises its change event first.
  void leave(QObject* box) {
    if (qobject_cast<QComboBox*>(box) && edited_.removeAll(box) > 0) window_->calcTextBoxChange(box);
    window_->calcChange(box);
  }

  TfrmInterface* window_;
  QList<QObject*> edited_;
};

void lockAgainstOwnEditing(QLineEdit* e, QObject* filter) {
  e->installEventFilter(filter);
  e->setContextMenuPolicy(Qt::NoContextMenu);
  e->setAcceptDrops(false);
  e->setAttribute(Qt::WA_InputMethodEnabled, false);
}
}  // namespace

void TfrmInterface::WireSpeedCalcPage() {
  auto* filter = new CalcBoxFilter(this);
  for (QLineEdit* e : {calcTextBox1, calcTextBox2, calcTextBox3, calcTextBox4, calcTextBox5, calcTextBox6})
    lockAgainstOwnEditing(e, filter);
  for (QComboBox* combo : {calcTextBox7, calcTextBox8, calcTextBox9}) {
    combo->installEventFilter(filter);
    combo->setCompleter(nullptr);
    lockAgainstOwnEditing(combo->lineEdit(), filter);
    // Choosing an item is the combo's change event, at once.
    connect(combo, &QComboBox::activated, this, [this, combo] { calcTextBoxChange(combo); });
  }
}

void TfrmInterface::UpdateSpeedCalc() {
  std::array<QString, 6> inputs;
  for (int n = 1; n <= 6; ++n) inputs[static_cast<size_t>(n - 1)] = CalcBoxText(n);
  const std::array<QString, 3> cells = {CalcBoxText(7), CalcBoxText(8), CalcBoxText(9)};
  // Throws before any box changes when an input is not a number.
  const SpeedCalcResult r = ComputeSpeedCalc(inputs, cells);
  if (r.motorSpeed) calcTextBox18->setText(*r.motorSpeed);
  if (r.erpm) calcTextBox19->setText(*r.erpm);
  if (r.governorRange) calcTextBox16->setText(*r.governorRange);
  if (r.throttle) calcTextBox17->setText(*r.throttle);
  QComboBox* combos[] = {calcTextBox7, calcTextBox8, calcTextBox9};
  QLineEdit* volts[] = {calcTextBox10, calcTextBox11, calcTextBox12};
  QLineEdit* heads[] = {calcTextBox13, calcTextBox14, calcTextBox15};
  for (size_t i = 0; i < 3; ++i) {
    const SpeedCalcColumn& c = r.columns[i];
    if (c.cell) combos[i]->setEditText(*c.cell);
    if (c.voltage) volts[i]->setText(*c.voltage);
    if (c.head) {
      heads[i]->setText(*c.head);
      setFontColor(heads[i], c.red ? QColor(0xFF, 0, 0) : QColor(0, 0, 0));
    }
  }
}

void TfrmInterface::calcChange(QObject* sender) {
  if (isInputBox(*this, sender)) {
    auto* e = static_cast<QLineEdit*>(sender);
    const QString capped = CappedInputText(e->text());
    if (capped != e->text()) e->setText(capped);
  } else if (QComboBox* combo = cellBox(sender)) {
    const QString normal = NormalizedCellText(combo->currentText());
    if (normal != combo->currentText()) combo->setEditText(normal);
  }
  UpdateSpeedCalc();
}

void TfrmInterface::calcTextBoxChange(QObject* sender) {
  if (QComboBox* combo = cellBox(sender)) {
    const QString text = CellTextForItem(combo->currentIndex(), combo->currentText());
    if (text != combo->currentText()) combo->setEditText(text);
  }
  UpdateSpeedCalc();
}

void TfrmInterface::calcTextBoxKeyDown(QObject* sender, int key, QChar keyChar) {
  if (QComboBox* combo = cellBox(sender)) {
    QLineEdit* e = combo->lineEdit();
    const std::optional<KeyResult> r =
        CellBoxKeyDown(stateOf(e), combo->currentIndex() == kCellItemOther, key, keyChar);
    if (!r) return;
    combo->setEditText(r->text);
    e->setCursorPosition(r->caret);
  } else if (isInputBox(*this, sender)) {
    auto* e = static_cast<QLineEdit*>(sender);
    const KeyResult r = InputBoxKeyDown(stateOf(e), key, keyChar);
    e->setText(r.text);
    e->setCursorPosition(r.caret);
  }
}
