// Handlers of the item widgets: the link rules of the option combos, the
// mode selector's re-read, the track bars' value labels, the name box's
// length and the help callout of the focused widget.
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include "app/EscApplication.h"
#include "app/ScopeGuard.h"
#include "app/TfrmInterface.h"
#include "app/WindowTexts.h"
#include "app/WindowWidgets.h"
#include "device/HandlerScope.h"
#include "device/Identification.h"
#include "device/OperationGuard.h"
#include "params/ItemControls.h"
#include "params/LinkRules.h"
#include "params/Profile.h"

namespace {

constexpr int kNameBoxLength = 14;

// The item widgets of the window as the link rules see them.
class WidgetBoard : public ItemBoard {
 public:
  explicit WidgetBoard(TfrmInterface& w) : w_(w) {}

  bool hasCombo(int n) const override { return combo(n) != nullptr; }
  int selectedIndex(int n) const override {
    const QComboBox* cb = combo(n);
    return cb ? cb->currentIndex() : -1;
  }
  int entryCount(int n) const override {
    const QComboBox* cb = combo(n);
    return cb ? cb->count() : 0;
  }
  // The combo's own state: a window disabled for a device operation does
  // not count, or a fill during the operation would skip every rule.
  bool comboEnabled(int n) const override {
    const QComboBox* cb = combo(n);
    return cb && cb->isEnabledTo(&w_);
  }
  void setComboVisible(int n, bool visible) override {
    if (QComboBox* cb = combo(n)) cb->setVisible(visible);
  }
  void setComboEnabled(int n, bool enabled) override { SetItemWidgetEnabled(combo(n), enabled); }
  void selectEntry(int n, int index) override {
    QComboBox* cb = combo(n);
    if (!cb) return;
    // An entry the combo does not have keeps the current one. The change
    // event comes either way, as the rules expect.
    if (index >= 0 && index < cb->count() && index != cb->currentIndex()) {
      cb->setCurrentIndex(index);  // raises itemChange through its signal
    } else {
      w_.itemChange(cb);
    }
  }
  int mode(int n) const override { return InRange(n) ? w_.Session.Profile.items[n].mode : 0; }
  QString link(int n) const override { return InRange(n) ? w_.Session.Profile.items[n].link : QString(); }
  void setValueBoxVisible(int n, bool visible) override {
    if (QWidget* box = valueBox(n)) box->setVisible(visible);
  }
  void setValueBoxEnabled(int n, bool enabled) override { SetItemWidgetEnabled(valueBox(n), enabled); }
  void focusValueBox(int n) override {
    if (QWidget* box = valueBox(n)) box->setFocus();
  }
  void openEditor(int n) override {
    // A curve the device's block cannot store is not offered for editing.
    if (QWidget* box = valueBox(n); box && !IsNotStored(box)) w_.itemClick(box);
  }
  bool editorsAllowed() const override { return !w_.Session.Busy && !w_.VersionSwitching; }
  bool selectionStandsIn(int n) const override { return IsKept(combo(n)); }

 private:
  static bool InRange(int n) { return n >= 0 && n < kMaxItems; }
  QComboBox* combo(int n) const { return w_.PageItems.combo(n); }
  // The spin box of the custom-value modes, the hex box of the curve modes.
  QWidget* valueBox(int n) const {
    const int m = EffectiveMode(mode(n));
    QWidget* box = w_.PageItems.value(n);
    if (HasCustomValueBox(m)) return qobject_cast<QAbstractSpinBox*>(box);
    if (IsCurveMode(m)) return qobject_cast<QLineEdit*>(box);
    return nullptr;
  }

  TfrmInterface& w_;
};

}  // namespace

struct TfrmInterface::ItemRules {
  explicit ItemRules(TfrmInterface& w) : board(w), engine(board) {}
  WidgetBoard board;
  LinkRuleEngine engine;
};

void TfrmInterface::itemChange(QObject* sender) {
  if (auto* bar = qobject_cast<QSlider*>(sender)) {
    // Only a track bar of the pages has a value label beside it.
    bool ok = false;
    const int item = bar->property("Tag").toInt(&ok);
    if (QLabel* label = ok && PageItems.value(item) == bar ? PageItems.valueLabel(item) : nullptr) {
      auto* track = qobject_cast<TrackBar*>(bar);
      const double value = track ? track->doubleValue() : bar->value();
      label->setText(QString::number(value, 'f', 0));
    }
    return;
  }
  auto* combo = qobject_cast<QComboBox*>(sender);
  if (!combo) return;
  // The selector is no item: its name is tested before any item look-up.
  if (combo->objectName().compare(QLatin1String("cbMode"), Qt::CaseInsensitive) == 0) {
    ModeSelectorChange(combo);
    return;
  }
  bool ok = false;
  const int item = combo->property("Tag").toInt(&ok);
  if (!ok || item < 0 || item >= kMaxItems) return;
  if (!ItemRulesState) ItemRulesState = std::make_shared<ItemRules>(*this);
  LinkRuleEngine& engine = ItemRulesState->engine;
  if (engine.running()) {
    // Raised by a rule of the running chain, which takes any error back.
    engine.comboChanged(item);
    return;
  }
  // A profile whose rules cannot be read is shown like any failed handler,
  // without unwinding through the widgets that raised the change.
  EscApplication::deliverGuarded(
      [&] {
        engine.comboChanged(item);
        return true;
      },
      Prompter());
}

void TfrmInterface::ApplyLinkRules() {
  // Walked on a copy: a rule may open an editor, whose wait lets a reset
  // rebuild the pages under the walk.
  const std::vector<ItemWidgetRegistry::BuiltItem> built = PageItems.builtItems();
  if (!ItemRulesState) ItemRulesState = std::make_shared<ItemRules>(*this);
  // Held here too: the engine outlives the pass, whatever runs in its waits.
  const std::shared_ptr<ItemRules> rules = ItemRulesState;
  const LinkRuleEngine::Pass pass(rules->engine);
  for (const ItemWidgetRegistry::BuiltItem& it : built) {
    if (Session.Profile.items[it.index].link.isEmpty()) continue;
    QComboBox* cb = PageItems.combo(it.index);
    // The window may be disabled around a device operation: only the
    // combo's own state counts.
    if (cb && cb->isEnabledTo(this)) itemChange(cb);
  }
}

long TfrmInterface::LinkRuleRuns() const {
  return ItemRulesState ? ItemRulesState->engine.ruleRuns() : 0;
}

void TfrmInterface::ModeSelectorChange(QComboBox* selector) {
  // The selector whose change runs here is one of the widgets a reset
  // rebuilds: the operation's scope keeps it alive until this returns. A
  // page build re-reads the mode while its own scope is open.
  OperationGuard op(*this, OperationKind::ModeRead);
  if (op) {
    FlagGuard switching(ModeSwitching);
    // The large car blocks are 736 bytes long, the others 240.
    OpenProgress(LargeCarHardware(Session.HardwareVersion) ? 736 : 240);
    // A block is stored only once it came whole: a failed read leaves the
    // previous mode's block and fields.
    const bool readOk = ReadSettings().isEmpty();
    if (readOk && !op.interrupted()) {
      ShowDeviceSettings();
      return;
    }
    op.finish();
  }
  // Refused (another operation holds the device, the pages wait for their
  // rebuild, no device is identified) or failed: the fields still hold the
  // mode shown before, and a write stores them under the mode the selector
  // shows. Without a device's settings in the fields (the demonstration)
  // there is nothing to take back.
  if (!PutBackShownMode(selector)) return;
  // A reset meanwhile says itself what became of the device.
  if (op.interrupted()) return;
  // The message waits: the selector whose signal runs here outlives it.
  const HandlerScope scope(*this);
  ReportMessage(ModeNotReadText(PairTextOf(LangIni.get(), ChineseChosen())), 1);
}

void TfrmInterface::itemEnterFocus(QObject* sender) {
  int offset = 0;
  int code = 0;
  auto* w = qobject_cast<QWidget*>(sender);
  if (w && (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
            qobject_cast<QLineEdit*>(w) || qobject_cast<QSlider*>(w))) {
    // The callout points at the widget's row of the shown page; mapping
    // through the page also follows a scrolled page.
    if (Panel3 && Panel3->isAncestorOf(w)) {
      offset = w->mapTo(Panel3, QPoint(0, 0)).y() - 5;
    } else {
      offset = (w->parentWidget() ? w->parentWidget()->y() : 0) + w->y() - 5;
    }
    code = w->property("Tag").toInt();
  }
  Panel2->setCallout(offset, 11);
  Panel2->setGeometry(-7, Panel2->y(), 226, Panel2->height());
  ShowHelp(code);
}

void TfrmInterface::itemKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
  Q_UNUSED(shift);
  auto* box = qobject_cast<QLineEdit*>(sender);
  if (!box) return;
  // Tested before the key takes effect: 14 characters still take a 15th,
  // which the next key press cuts off again.
  if (box->text().size() > kNameBoxLength) {
    box->setText(box->text().left(kNameBoxLength));
    key = 0;
  }
}

// A curve item's hex box opens its editor.
void TfrmInterface::itemClick(QObject* sender) {
  OpenCurveEditor(sender);
}
