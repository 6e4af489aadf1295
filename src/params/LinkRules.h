#pragma once
// Link rules of the profile items: what a new selection in an option combo
// does to other items (show, enable, select), the cascade into the items it
// touched, and the item's own custom-value box and curve editor. The rules
// act on an ItemBoard, so they run the same on the window's widgets and on
// a plain table in the tests.
#include <QString>
#include <exception>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

// A link text that cannot be read: a field that is no decimal integer, or a
// value list that does not expand.
class LinkRuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class LinkKind { Visibility = 0, Enable = 1, Selection = 2 };

// One entry of a link text, read in order. An entry with fewer than four
// fields ends the rules of its item; one with a field that is no number is
// an error once the rules reach it.
struct LinkEntry {
  enum class State { Ok, Short, Bad };
  State state = State::Ok;
  int trigger = 0;  // entry index of the item's own combo
  int kind = 0;     // LinkKind, other values do nothing
  int target = 0;   // item number of the target combo
  int value = 0;    // entry a selection rule selects in the target
  QString error;    // why a Bad entry is bad
};

// Expands the link text into its entries ("|"-separated, four comma fields
// each). Throws LinkRuleError when the text is no value list at all.
std::vector<LinkEntry> ParseLinkText(const QString& link);

// Item modes whose value box beside the combo is a custom-value spin box
// (the curve modes have their hex box, see IsCurveMode).
bool HasCustomValueBox(int mode);

// What the rules see of the item widgets. Items are numbered as in the
// profile; a missing combo or box makes the calls on it do nothing.
class ItemBoard {
 public:
  virtual ~ItemBoard() = default;
  virtual bool hasCombo(int item) const = 0;
  virtual int selectedIndex(int item) const = 0;
  virtual int entryCount(int item) const = 0;
  virtual bool comboEnabled(int item) const = 0;
  virtual void setComboVisible(int item, bool visible) = 0;
  virtual void setComboEnabled(int item, bool enabled) = 0;
  // Selects an entry and raises the combo's change event, even when the
  // entry was selected already.
  virtual void selectEntry(int item, int index) = 0;
  virtual int mode(int item) const = 0;
  virtual QString link(int item) const = 0;
  // The custom-value box or curve box of the item (by its mode).
  virtual void setValueBoxVisible(int item, bool visible) = 0;
  virtual void setValueBoxEnabled(int item, bool enabled) = 0;
  virtual void focusValueBox(int item) = 0;
  // Opens the curve editor of a curve item.
  virtual void openEditor(int item) = 0;
  // Editors stay shut while a device operation or a language switch runs.
  virtual bool editorsAllowed() const = 0;
  // The combo's selection only stands in for a device value its list cannot
  // show: it sets no other item (that would change a value nobody chose).
  virtual bool selectionStandsIn(int /*item*/) const { return false; }
};

class LinkRuleEngine {
 public:
  explicit LinkRuleEngine(ItemBoard& board) : board_(board) {}

  // A new selection in the option combo of `item`. Within the chain that
  // one change starts (depth 0), an item's rules run once for each entry
  // it shows: rules that lead back to an item end, and a chain of items
  // that select one another costs one run per item. The change event that
  // a selection rule raises does not run the target at once; the rule's
  // cascade runs it after all rules of the selecting item, so the target's
  // own rules are the last applied. Errors of the rules leave the outermost
  // call as LinkRuleError; an error raised in a call the board makes while
  // a rule works waits until that rule resumes, so the whole chain ends as
  // one.
  void comboChanged(int item);

  bool running() const { return depth_ > 0; }
  // How often an item's rules have run, all changes together.
  long ruleRuns() const { return runs_; }

  // The changes made while a Pass lives (the rules of every item, after a
  // page build or a fill) count as one change: an item's rules run once
  // for each entry it shows in the whole pass. Otherwise each item the
  // pass starts from would run every item after it in its chain again,
  // and the pass would grow with the square of the items. A pass begun
  // inside another (a rebuild during a wait of the first) has its own
  // count, since its widgets are new.
  class Pass {
   public:
    explicit Pass(LinkRuleEngine& engine) : engine_(engine), outer_(std::move(engine.handled_)) {
      engine_.handled_.clear();
      ++engine_.passes_;
    }
    ~Pass() {
      --engine_.passes_;
      engine_.handled_ = std::move(outer_);
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

   private:
    LinkRuleEngine& engine_;
    std::set<std::pair<int, int>> outer_;
  };

 private:
  void enter(int item);
  void run(int item);
  void checkReadable(int item) const;
  void rethrowPending();
  void updateValueBoxEnabled(int target);

  ItemBoard& board_;
  int depth_ = 0;
  std::set<std::pair<int, int>> handled_;  // item, entry it showed when its rules ran
  int selecting_ = -1;                     // target a selection rule is setting
  int passes_ = 0;                         // passes running (Pass)
  long runs_ = 0;
  std::exception_ptr pending_;
};
