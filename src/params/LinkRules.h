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
  // one change starts (depth 0), an item whose rules are still running is
  // not handled again, so rules that lead back to it end instead of
  // recursing; any other item is handled each time a rule or the cascade
  // reaches it, as often as the rules say. Errors of the rules leave the outermost call as
  // LinkRuleError; a call made by the board while a rule selects an entry
  // keeps its error until the rule that caused it resumes, so the whole
  // chain ends as one.
  void comboChanged(int item);

  bool running() const { return depth_ > 0; }

 private:
  void enter(int item);
  void run(int item);
  void rethrowPending();
  void updateValueBoxEnabled(int target);

  ItemBoard& board_;
  int depth_ = 0;
  std::vector<int> stack_;  // items whose rules are running, outermost first
  std::exception_ptr pending_;
};
