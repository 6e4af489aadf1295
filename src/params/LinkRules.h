#pragma once
// Link rules of the profile items: what a new selection in an option combo
// does to other items (show, enable, select), the cascade into the items it
// touched, and the item's own custom-value box and curve editor. The rules
// act on an ItemBoard, so they run the same on the window's widgets and on
// a plain table in the tests.
#include <QString>
#include <exception>
#include <map>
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
 private:
  // What a rule reads or sets of an item; a state of an item is one key.
  enum Field { Selection, Enabled, Visible, BoxVisible, BoxEnabled, kFields };
  static int KeyOf(int item, Field field) { return item * kFields + field; }
  // How a run first touched a state. A value box's enabled state is worked
  // out from its combo's state; that read is a Look: when the run later
  // sets the combo, it works the box out again after, so the look no longer
  // counts. Any other read (which rules apply, whether a target runs) is a
  // Read.
  enum class Use { None, Write, Read, Look };
  struct Access {
    Use use = Use::None;
    int value = 0;  // what a Read or a Look saw
  };
  // The states a run and the runs it caused touched, each at its first
  // touch, by key and in the order touched.
  class Touched {
   public:
    void note(int key, const Access& access) {
      if (key >= static_cast<int>(at_.size())) at_.resize(key + 1);
      Access& a = at_[key];
      if (a.use == Use::None) {
        a = access;
        keys_.push_back(key);
      } else if (a.use == Use::Look) {
        // A look followed by a read saw the same value; followed by a
        // write, it no longer counts.
        a.use = access.use;
      }
    }
    const std::vector<int>& keys() const { return keys_; }
    const Access& at(int key) const { return at_[key]; }

   private:
    std::vector<Access> at_;
    std::vector<int> keys_;
  };
  // An item whose rules run.
  struct Frame {
    int item = 0;
    Touched touched;
    bool blind = false;  // touched an item with no key: never left out
  };
  // What an item's completed run touched, and the value each had at its end.
  struct Touch {
    int key = 0;
    Use use = Use::Write;
    int end = 0;
  };
  struct Memo {
    std::vector<Frame> frames;               // running items, outermost first
    std::map<int, std::vector<Touch>> done;  // item, its last run that can be left out
    std::vector<int> shown;                  // by key, states the board does not report (-1 unknown)
    std::set<std::pair<int, int>> handled;   // item, entry it showed when its rules ran
    long runs = 0;
    bool capped = false;
  };

 public:
  explicit LinkRuleEngine(ItemBoard& board) : board_(board) {}

  // A new selection in the option combo of `item`. Its rules apply in
  // order; a selection rule runs the target's rules at once, through the
  // change event it raises; then every enabled target with rules of its own
  // runs, so a target's own rules are the last applied, whichever item
  // reached it. An item whose rules are running already is not entered
  // again: rules that lead back to it end there.
  //
  // An item reached again is left out when all that its last run (and the
  // runs it caused) read and set still stands as that run left it: run
  // again, it would set everything as it is. So a chain or a lattice of
  // items that reach one another costs a few runs per item, where running
  // every item along every path to it doubles at every layer. Past
  // kExactRuns runs in one change (rules that lead round in a circle can
  // get there, or many items that set the same targets apart along many
  // paths), an item runs at most once more for each entry it shows, and
  // that is logged.
  //
  // Errors of the rules leave the outermost call as LinkRuleError; an error
  // raised in a call the board makes while a rule works waits until that
  // rule resumes, so the whole chain ends as one.
  void comboChanged(int item);

  bool running() const { return depth_ > 0; }
  // How often an item's rules have run, all changes together.
  long ruleRuns() const { return runs_; }

  static constexpr long kExactRuns = 4096;

  // The changes made while a Pass lives (the rules of every item, after a
  // page build or a fill) count as one change: an item the pass reaches
  // again after an earlier item's cascade ran it is left out when nothing
  // it depends on changed since. A pass begun inside another (a rebuild
  // during a wait of the first) starts afresh, since its widgets are new.
  class Pass {
   public:
    explicit Pass(LinkRuleEngine& engine) : engine_(engine), outer_(std::move(engine.memo_)) {
      engine_.memo_ = Memo{};
      ++engine_.passes_;
    }
    ~Pass() {
      --engine_.passes_;
      engine_.memo_ = std::move(outer_);
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

   private:
    LinkRuleEngine& engine_;
    Memo outer_;
  };

 private:
  void enter(int item);
  bool unchanged(int item);
  void run(int item);
  void rethrowPending();
  void updateValueBoxEnabled(int target);

  int current(int key) const;
  void touch(int item, Field field, Use use, int value);
  int readSelection(int item, Use use = Use::Read);
  bool readEnabled(int item, Use use = Use::Read);
  void show(int item, Field field, bool on);

  ItemBoard& board_;
  int depth_ = 0;
  int passes_ = 0;  // passes running (Pass)
  long runs_ = 0;
  Memo memo_;
  std::exception_ptr pending_;
};
