// The speed calculator page: its boxes, their events and the recomputation.
#include "tools/SpeedCalcPage.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QVBoxLayout>

#include "tools/PageWidgets.h"
#include "tools/SpeedCalc.h"

namespace {
// What a key press in an input box does. The boxes take no edit of their
// own: every key that would change the text goes to calcTextBoxKeyDown.
// Keys that only move the caret or the focus, or copy, stay with the box.
enum class KeyRoute { Handler, Box, Confirm, Swallow };

// The order of the tests decides the route. Return and Enter come first, so Ctrl+Enter also
// confirms. Copy and Select All go to the box before the modifier rule below could swallow them.
// Navigation and bare modifier keys come next. Ctrl+V matches none of these and has Ctrl, so it is
// swallowed. Shift+A carries no Ctrl, Alt or Meta, so it reaches the handler.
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
  // The enum values from F1 to F35 are consecutive, so one range test covers every function key.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F35) return KeyRoute::Box;
  // Paste, cut, undo and other shortcuts would edit the text.
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return KeyRoute::Swallow;
  // Letters, punctuation, Space and Delete all end here. handlerKey gives most of them code 0, so
  // the handler has only their typed character to go on.
  return KeyRoute::Handler;
}

// The handler's key code: digits 48-57, numeric pad digits 96-105,
// Backspace 8, anything else 0.
int handlerKey(const QKeyEvent* e) {
  // The keypad flag separates the two digit ranges. A keypad 5 gives 96 + 5 = 101, and the 5 on
  // the main row gives 48 + 5 = 53.
  const int k = e->key();
  if (k >= Qt::Key_0 && k <= Qt::Key_9)
    return (e->modifiers() & Qt::KeypadModifier) ? 96 + (k - Qt::Key_0) : 48 + (k - Qt::Key_0);
  if (k == Qt::Key_Backspace) return kKeyBackspace;
  return 0;
}

// Without a selection, the selection start is the caret and selectionLength keeps BoxState's own
// default. The handlers can then treat "no selection" and "empty selection at the caret" alike.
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

// The colour is set in all three colour groups because the head boxes are disabled, and a disabled
// box draws with the Disabled group.
void setFontColor(QLineEdit* e, const QColor& colour) {
  QPalette p = e->palette();
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    p.setColor(g, QPalette::Text, colour);
  e->setPalette(p);
}

// The cell-voltage combos are known by name, as the handlers bound to them.
QComboBox* cellBox(QObject* o) {
  // Returns null for any object that is not one of the three cell combos, so callers can use this
  // both as the test and as the cast.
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
  // The filter is a child of the page, so the page deletes it. Wire installs this single instance
  // on every box.
  explicit CalcBoxFilter(SpeedCalcPage* page) : QObject(page), page_(page) {}

 protected:
  // The box is resolved first, so events on a combo's inner line edit are handled as the combo's.
  // Returning true eats the event.
  bool eventFilter(QObject* watched, QEvent* event) override {
    QObject* box = boxOf(watched);
    switch (event->type()) {
      case QEvent::KeyPress:
        return keyPress(box, static_cast<QKeyEvent*>(event));
      case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Another window or the combo's own list taking the focus is no leave.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) leave(box);
        // A focus-out is never eaten, so the box still handles its own focus loss after the
        // handlers have run.
        return false;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
        // Only the middle button is eaten, which stops the middle-button paste. Left clicks still
        // place the caret and select text.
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
  // An editable combo's line edit is its child, so a parent that is a combo owning this edit marks
  // the combo. A null watched object passes through as null.
  static QObject* boxOf(QObject* watched) {
    if (auto* combo = qobject_cast<QComboBox*>(watched ? watched->parent() : nullptr))
      if (combo->lineEdit() == watched) return combo;
    return watched;
  }

  // Every route except Box eats the key, so neither kind of box ever edits its own text. A combo's
  // Enter clears its edited mark before raising the change, so a later leave does not raise the
  // change a second time. An input box's Enter goes to calcChange instead.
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
          page_->calcTextBoxChange(box);
        } else {
          page_->calcChange(box);
        }
        return true;
      case KeyRoute::Handler: {
        // The contains test keeps each combo in the list once, so one leave raises one change
        // however many keys were typed.
        if (combo && !edited_.contains(box)) edited_.append(box);
        const QString typed = e->text();
        page_->calcTextBoxKeyDown(box, handlerKey(e), typed.isEmpty() ? QChar() : typed.front());
        return true;
      }
    }
    return false;
  }

  // Leaving a combo after typing raises its change event first.
  void leave(QObject* box) {
    // removeAll returns how many entries it took out. A count above zero means the combo was typed
    // in since its last Enter or leave. The combo's change runs before calcChange, and calcChange
    // then runs for both kinds of box.
    if (qobject_cast<QComboBox*>(box) && edited_.removeAll(box) > 0) page_->calcTextBoxChange(box);
    page_->calcChange(box);
  }

  SpeedCalcPage* page_;
  // Holds the combos typed into since their last Enter or leave.
  QList<QObject*> edited_;
};

// Blocks the other ways text could bypass the key filter: the context menu's Paste and Delete,
// drops, and input-method text, which arrives as input-method events rather than key presses.
void lockAgainstOwnEditing(QLineEdit* e, QObject* filter) {
  e->installEventFilter(filter);
  e->setContextMenuPolicy(Qt::NoContextMenu);
  e->setAcceptDrops(false);
  e->setAttribute(Qt::WA_InputMethodEnabled, false);
}
}  // namespace

SpeedCalcPage::SpeedCalcPage(QWidget* parent, QSize area) : QWidget(parent) {
  setObjectName(QStringLiteral("tabLayout10"));
  hide();
  // Build must come first, because Wire installs the filter on the boxes that Build creates.
  Build(area);
  Wire();
}

// The layout lives on a child widget fixed to area, not on the page itself. With r starting at 6,
// each threeRow call takes two rows: caption rows 6, 8 and 10, widget rows 7, 9 and 11. The boxes
// 16 and 17 then take rows 12 and 13, calcLabel16 takes row 14, and the stretch goes on row 15.
void SpeedCalcPage::Build(QSize area) {
  using namespace page_widgets;
  auto* narrow = new QWidget(this);
  narrow->setGeometry(QRect(QPoint(0, 0), area));
  auto* outer = new QVBoxLayout(narrow);
  outer->setContentsMargins(8, 8, 6, 8);
  GroupBox3 = new QGroupBox(this);
  GroupBox3->setObjectName("GroupBox3");
  outer->addWidget(GroupBox3);
  auto* grid = new QGridLayout(GroupBox3);
  grid->setContentsMargins(10, 8, 10, 8);
  grid->setVerticalSpacing(5);
  QLabel** labels[] = {&calcLabel1, &calcLabel2, &calcLabel3, &calcLabel4, &calcLabel5, &calcLabel6};
  QLineEdit** inputs[] = {&calcTextBox1, &calcTextBox2, &calcTextBox3,
                          &calcTextBox4, &calcTextBox5, &calcTextBox6};
  for (int i = 0; i < 6; ++i) {
    *labels[i] = label(QStringLiteral("calcLabel%1").arg(i + 1), GroupBox3);
    *inputs[i] = edit(QStringLiteral("calcTextBox%1").arg(i + 1), GroupBox3);
    grid->addWidget(*labels[i], i, 0, 1, 2);
    grid->addWidget(*inputs[i], i, 2);
  }
  int r = 6;
  // The lambda captures r by reference, so each call moves on the row count shared with the rows
  // added after it.
  auto threeRow = [&](QLabel*& caption, const char* captionName, QWidget* a, QWidget* b, QWidget* c) {
    caption = label(QLatin1String(captionName), GroupBox3);
    caption->setWordWrap(true);
    grid->addWidget(caption, r++, 0, 1, 3);
    grid->addWidget(a, r, 0);
    grid->addWidget(b, r, 1);
    grid->addWidget(c, r, 2);
    ++r;
  };
  QComboBox** combos[] = {&calcTextBox7, &calcTextBox8, &calcTextBox9};
  for (int i = 0; i < 3; ++i) {
    auto* combo = new QComboBox(GroupBox3);
    combo->setObjectName(QStringLiteral("calcTextBox%1").arg(7 + i));
    combo->setEditable(true);
    // With NoInsert, text typed and confirmed is not added to the list as a new item.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems({"LiPo 3.7V", "LiFe(A123) 3.3V", "NiMh 1.2V", "NiCd 1.2V", "Other"});
    combo->setCurrentIndex(0);
    *combos[i] = combo;
  }
  threeRow(calcLabel7, "calcLabel7", calcTextBox7, calcTextBox8, calcTextBox9);
  calcTextBox10 = edit("calcTextBox10", GroupBox3, true);
  calcTextBox11 = edit("calcTextBox11", GroupBox3, true);
  calcTextBox12 = edit("calcTextBox12", GroupBox3, true);
  threeRow(calcLabel10, "calcLabel10", calcTextBox10, calcTextBox11, calcTextBox12);
  calcTextBox13 = edit("calcTextBox13", GroupBox3, true);
  calcTextBox14 = edit("calcTextBox14", GroupBox3, true);
  calcTextBox15 = edit("calcTextBox15", GroupBox3, true);
  // The head boxes are disabled, so they cannot take focus. Their text colour still shows through
  // the Disabled group set by setFontColor.
  for (QLineEdit* e : {calcTextBox13, calcTextBox14, calcTextBox15}) e->setEnabled(false);
  threeRow(calcLabel13, "calcLabel13", calcTextBox13, calcTextBox14, calcTextBox15);
  calcTextBox16Caption = label("calcTextBox16Caption", GroupBox3);
  calcTextBox16 = edit("calcTextBox16", GroupBox3, true);
  calcTextBox17Caption = label("calcTextBox17Caption", GroupBox3);
  calcTextBox17 = edit("calcTextBox17", GroupBox3, true);
  grid->addWidget(calcTextBox16Caption, r, 0, 1, 2);
  grid->addWidget(calcTextBox16, r++, 2);
  grid->addWidget(calcTextBox17Caption, r, 0, 1, 2);
  grid->addWidget(calcTextBox17, r++, 2);
  calcTextBox18 = edit("calcTextBox18", GroupBox3, true);
  calcTextBox19 = edit("calcTextBox19", GroupBox3, true);
  // Boxes 18 and 19 are put in no layout and stay hidden. They still receive the motor speed and
  // eRPM results and can be read through CalcBox.
  calcTextBox18->hide();
  calcTextBox19->hide();
  calcLabel16 = label("calcLabel16", GroupBox3);
  calcLabel16->setWordWrap(true);
  calcLabel16->setStyleSheet("color: #C00000;");
  grid->addWidget(calcLabel16, r++, 0, 1, 3);
  grid->setRowStretch(r, 1);
  // Every one of the 19 boxes gets the Tag property, and CalcBox returns null for none of them
  // once Build has run.
  for (int n = 1; n <= 19; ++n)
    if (QWidget* w = CalcBox(n)) w->setProperty("Tag", 104);
}

void SpeedCalcPage::Wire() {
  auto* filter = new CalcBoxFilter(this);
  for (QLineEdit* e : {calcTextBox1, calcTextBox2, calcTextBox3, calcTextBox4, calcTextBox5, calcTextBox6})
    lockAgainstOwnEditing(e, filter);
  for (QComboBox* combo : {calcTextBox7, calcTextBox8, calcTextBox9}) {
    combo->installEventFilter(filter);
    // Without a completer, the combo's text cannot be completed outside calcTextBoxKeyDown.
    combo->setCompleter(nullptr);
    lockAgainstOwnEditing(combo->lineEdit(), filter);
    // Choosing an item is the combo's change event, at once.
    connect(combo, &QComboBox::activated, this, [this, combo] { calcTextBoxChange(combo); });
  }
}

// The six inputs and three cell texts are read first, and the result is written only where a field
// holds a value; an empty optional leaves that box's text as it was. A head's colour is set only
// together with its text.
void SpeedCalcPage::UpdateSpeedCalc() {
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
    // setEditText changes the shown text only; the combo's current index stays as it was.
    if (c.cell) combos[i]->setEditText(*c.cell);
    if (c.voltage) volts[i]->setText(*c.voltage);
    if (c.head) {
      heads[i]->setText(*c.head);
      setFontColor(heads[i], c.red ? QColor(0xFF, 0, 0) : QColor(0, 0, 0));
    }
  }
}

// The text is reset only when capping or normalising changed it. setText moves the caret to the
// end, so an unchanged box keeps its caret. Any sender still leads to a recompute.
void SpeedCalcPage::calcChange(QObject* sender) {
  if (IsInputBox(sender)) {
    auto* e = static_cast<QLineEdit*>(sender);
    const QString capped = CappedInputText(e->text());
    if (capped != e->text()) e->setText(capped);
  } else if (QComboBox* combo = cellBox(sender)) {
    const QString normal = NormalizedCellText(combo->currentText());
    if (normal != combo->currentText()) combo->setEditText(normal);
  }
  UpdateSpeedCalc();
}

void SpeedCalcPage::calcTextBoxChange(QObject* sender) {
  if (QComboBox* combo = cellBox(sender)) {
    // The new text comes from both the chosen index and the text shown now.
    const QString text = CellTextForItem(combo->currentIndex(), combo->currentText());
    if (text != combo->currentText()) combo->setEditText(text);
  }
  UpdateSpeedCalc();
}

// For a combo, CellBoxKeyDown can return nothing, and then the key changes no box. An input box
// always takes its result. Both branches set the caret after the text, because setting the text
// moves the caret to the end. Any selection is lost either way.
void SpeedCalcPage::calcTextBoxKeyDown(QObject* sender, int key, QChar keyChar) {
  if (QComboBox* combo = cellBox(sender)) {
    QLineEdit* e = combo->lineEdit();
    const std::optional<KeyResult> r =
        CellBoxKeyDown(stateOf(e), combo->currentIndex() == kCellItemOther, key, keyChar);
    if (!r) return;
    combo->setEditText(r->text);
    e->setCursorPosition(r->caret);
  } else if (IsInputBox(sender)) {
    auto* e = static_cast<QLineEdit*>(sender);
    const KeyResult r = InputBoxKeyDown(stateOf(e), key, keyChar);
    e->setText(r.text);
    e->setCursorPosition(r.caret);
  }
}

bool SpeedCalcPage::IsInputBox(const QObject* o) const {
  const QLineEdit* boxes[] = {calcTextBox1, calcTextBox2, calcTextBox3,
                              calcTextBox4, calcTextBox5, calcTextBox6};
  for (const QLineEdit* b : boxes)
    if (b && b == o) return true;
  return false;
}

QWidget* SpeedCalcPage::CalcBox(int n) const {
  QWidget* const boxes[] = {calcTextBox1,  calcTextBox2,  calcTextBox3,  calcTextBox4,  calcTextBox5,
                            calcTextBox6,  calcTextBox7,  calcTextBox8,  calcTextBox9,  calcTextBox10,
                            calcTextBox11, calcTextBox12, calcTextBox13, calcTextBox14, calcTextBox15,
                            calcTextBox16, calcTextBox17, calcTextBox18, calcTextBox19};
  // Box numbers start at 1. For n = 7 the lookup is boxes[6], the first cell combo; n = 0 or n =
  // 20 gives null.
  return n >= 1 && n <= 19 ? boxes[n - 1] : nullptr;
}

QString SpeedCalcPage::CalcBoxText(int n) const {
  const QWidget* w = CalcBox(n);
  // For boxes 16 and 17 this is only the value part, not the caption label.
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
  return QString();
}

void SpeedCalcPage::SetCalcBoxText(int n, const QString& text) {
  QWidget* w = CalcBox(n);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
  // A combo keeps its index; only its edit text changes. A number outside 1 to 19 changes nothing.
  if (auto* c = qobject_cast<QComboBox*>(w)) c->setEditText(text);
}
