#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "params/LinkRules.h"

namespace {

// The item widgets as a table. Selecting an entry raises the change event
// at once, as the window's combos do, and counts how often it did.
class TableBoard : public ItemBoard {
 public:
  struct Item {
    int mode = 0;
    int count = 4;
    int sel = 0;
    QString link;
    bool visible = true, enabled = true;
    bool boxVisible = false, boxEnabled = false;
    int focused = 0, editors = 0;
  };
  std::map<int, Item> items;
  LinkRuleEngine* engine = nullptr;
  bool allowEditors = true;
  int changes = 0;
  mutable int linkReads = 0;

  bool hasCombo(int n) const override { return items.count(n) != 0; }
  int selectedIndex(int n) const override { return items.at(n).sel; }
  int entryCount(int n) const override { return items.at(n).count; }
  bool comboEnabled(int n) const override { return items.at(n).enabled; }
  void setComboVisible(int n, bool v) override { items.at(n).visible = v; }
  void setComboEnabled(int n, bool e) override { items.at(n).enabled = e; }
  void selectEntry(int n, int index) override {
    items.at(n).sel = index;
    change(n);
  }
  int mode(int n) const override { return items.at(n).mode; }
  QString link(int n) const override {
    // Read at least once per rule run: rules that double at each item
    // fail here instead of running for hours.
    if (++linkReads > 200000) throw std::runtime_error("rules run without end");
    return items.at(n).link;
  }
  void setValueBoxVisible(int n, bool v) override { items.at(n).boxVisible = v; }
  void setValueBoxEnabled(int n, bool e) override { items.at(n).boxEnabled = e; }
  void focusValueBox(int n) override { ++items.at(n).focused; }
  void openEditor(int n) override { ++items.at(n).editors; }
  bool editorsAllowed() const override { return allowEditors; }

  void change(int n) {
    ++changes;
    // A runaway cascade would never stop; fail loudly instead of hanging.
    if (changes > 1000) throw std::runtime_error("cascade does not end");
    engine->comboChanged(n);
  }
  // What the user does: picks an entry of item n.
  void pick(int n, int index) {
    items.at(n).sel = index;
    change(n);
  }
};

struct Expect {
  int item = 0;
  std::optional<int> sel = {};
  std::optional<bool> visible = {}, enabled = {}, boxVisible = {}, boxEnabled = {};
  std::optional<int> editors = {};
};

void Check(const TableBoard::Item& it, const Expect& e) {
  if (e.sel) {
    EXPECT_EQ(it.sel, *e.sel);
  }
  if (e.visible) {
    EXPECT_EQ(it.visible, *e.visible);
  }
  if (e.enabled) {
    EXPECT_EQ(it.enabled, *e.enabled);
  }
  if (e.boxVisible) {
    EXPECT_EQ(it.boxVisible, *e.boxVisible);
  }
  if (e.boxEnabled) {
    EXPECT_EQ(it.boxEnabled, *e.boxEnabled);
  }
  if (e.editors) {
    EXPECT_EQ(it.editors, *e.editors);
  }
}

struct RuleCase {
  const char* name;
  std::map<int, TableBoard::Item> items;
  int pickItem = 0, pickIndex = 0;
  std::vector<Expect> expect = {};
  bool allowEditors = true;
};

TableBoard::Item It(int mode, int count, int sel, const char* link = "") {
  TableBoard::Item it;
  it.mode = mode;
  it.count = count;
  it.sel = sel;
  it.link = QString::fromUtf8(link);
  return it;
}

TEST(LinkRules, SelectionDrivesTargetsAndCascades) {
  const std::vector<RuleCase> cases = {
      {"enable rule, trigger chosen: target and its box disabled",
       {{2, It(0, 3, 0, "1,1,5,0")}, {5, It(1, 4, 3)}},
       2,
       1,
       {{5, {}, {}, false, {}, false}}},
      {"enable rule, other entry: target enabled, box follows its last entry",
       {{2, It(0, 3, 1, "1,1,5,0")}, {5, It(1, 4, 3)}},
       2,
       0,
       {{5, {}, {}, true, {}, true}}},
      {"enable rule, other entry, target not on its last entry: box stays off",
       {{2, It(0, 3, 1, "1,1,5,0")}, {5, It(1, 4, 1)}},
       2,
       2,
       {{5, {}, {}, true, {}, false}}},
      {"selection rule runs the target's own rules; visibility shows item 6",
       {{2, It(0, 3, 1, "0,2,5,3|1,0,6,0")}, {5, It(0, 4, 0, "3,0,7,0")}, {6, It(1, 4, 0)}, {7, It(0, 2, 0)}},
       2,
       0,
       {{5, 3}, {6, {}, true, {}, true}, {7, {}, false}}},
      {"visibility rule hides the target and its value box",
       {{2, It(0, 3, 0, "0,2,5,3|1,0,6,0")}, {5, It(0, 4, 0)}, {6, It(1, 4, 0)}},
       2,
       1,
       {{5, 0}, {6, {}, false, {}, false}}},
      {"entry with two fields ends the handler before the own box",
       {{2, It(1, 3, 0, "0,1")}, {5, It(0, 2, 0)}},
       2,
       2,
       {{2, {}, {}, {}, {}, false}, {5, {}, {}, true}}},
      {"own custom box enabled on the last entry", {{2, It(2, 3, 0)}}, 2, 2, {{2, {}, {}, {}, {}, true}}},
      {"missing target skipped, later entries still apply",
       {{2, It(0, 3, 1, "0,0,9,0|0,0,5,0")}, {5, It(0, 2, 0)}},
       2,
       0,
       {{5, {}, false}}},
      {"unknown rule kind does nothing",
       {{2, It(0, 3, 1, "0,7,5,0")}, {5, It(0, 2, 0)}},
       2,
       0,
       {{5, 0, true, true}}},
      {"wave-table item applies no rules but opens its editor on the last entry",
       {{2, It(3, 3, 0, "2,0,5,0")}, {5, It(0, 2, 0)}},
       2,
       2,
       {{2, {}, {}, {}, {}, true, 1}, {5, {}, true}}},
      {"curve item while editors are shut: box enabled, no editor",
       {{2, It(8, 3, 0)}},
       2,
       2,
       {{2, {}, {}, {}, {}, true, 0}},
       false},
      {"cascade: an enabled target with rules re-applies them",
       {{2, It(0, 2, 1, "1,1,5,0")}, {5, It(0, 2, 1, "1,0,6,0")}, {6, It(0, 2, 0)}},
       2,
       0,
       {{6, {}, false}}},
      {"cascade skips a disabled target",
       {{2, It(0, 2, 1, "0,1,5,0")}, {5, It(0, 2, 1, "1,0,6,0")}, {6, It(0, 2, 0)}},
       2,
       0,
       {{5, {}, {}, false}, {6, {}, true}}},
      {"item set to a new entry later in the chain follows it",
       {{2, It(0, 2, 1, "0,2,5,3|0,2,6,1")},
        {5, It(0, 5, 0, "4,0,7,0")},
        {6, It(0, 2, 0, "1,2,5,4")},
        {7, It(0, 2, 0)}},
       2,
       0,
       {{5, 4}, {7, {}, false}}},
      {"a selection target runs again in the cascade: the rule order decides",
       {{7, It(0, 2, 1, "0,2,8,1|0,1,9,0")}, {8, It(0, 2, 0, "0,1,9,0")}, {9, It(0, 2, 0)}},
       7,
       0,
       {{8, 1}, {9, {}, {}, true}}},
      {"selection cycle ends",
       {{1, It(0, 2, 1, "0,2,2,1|1,2,2,0")}, {2, It(0, 2, 0, "1,2,1,1|0,2,1,0")}},
       1,
       0,
       {{1, 0}, {2, 0}}},
      {"enable cycle through the cascade ends",
       {{1, It(0, 2, 0, "0,1,2,0")}, {2, It(0, 2, 0, "1,1,1,0")}},
       1,
       1,
       {{1, 1, {}, true}, {2, 0, {}, true}}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    TableBoard board;
    LinkRuleEngine engine(board);
    board.engine = &engine;
    board.items = c.items;
    board.allowEditors = c.allowEditors;
    ASSERT_NO_THROW(board.pick(c.pickItem, c.pickIndex));
    EXPECT_FALSE(engine.running());
    for (const Expect& e : c.expect) {
      SCOPED_TRACE(e.item);
      const TableBoard::Item& it = board.items.at(e.item);
      Check(it, e);
      if (e.boxEnabled && *e.boxEnabled && e.item == c.pickItem) {
        EXPECT_GE(it.focused, 1);
      }
    }
  }
}

TEST(LinkRules, SelfSelectingItemEndsAndEachChangeStartsAfresh) {
  // Item 1 selects itself: without a guard this recursed forever.
  TableBoard board;
  LinkRuleEngine engine(board);
  board.engine = &engine;
  board.items = {{1, It(0, 3, 0, "0,2,1,0|1,2,1,0")}, {2, It(0, 2, 0)}};
  ASSERT_NO_THROW(board.pick(1, 1));
  EXPECT_EQ(board.items.at(1).sel, 0);
  const int first = board.changes;
  EXPECT_LE(first, 3);
  // The guard belongs to one change: the next change handles item 1 again.
  ASSERT_NO_THROW(board.pick(1, 1));
  EXPECT_EQ(board.changes, 2 * first);
}

// Items that select or enable one another in a chain: every item's rules
// run once per change, so the page build's pass over the items and a user's
// selection cost a few runs per item, not a doubling at each item.
TEST(LinkRules, ChainsRunEachItemOncePerChange) {
  constexpr int kItems = 30;
  struct Row {
    const char* name;
    const char* link;  // of item k; %1 is k + 1, %2 is k + 2
    int firstSel, otherSel;
    Expect after;  // every item but the first once item 0 picked entry 0
  };
  const std::vector<Row> rows = {
      {"each selects the next", "0,2,%1,0", 1, 1, {0, 0}},
      {"each selects the next two", "0,2,%1,0|0,2,%2,0", 1, 1, {0, 0}},
      {"each enables the next two", "1,1,%1,0|1,1,%2,0", 1, 0, {0, 0, {}, true}},
  };
  // A row that fails leaves its own lambda, the next rows still run.
  auto check = [&](const Row& r) {
    TableBoard board;
    LinkRuleEngine engine(board);
    board.engine = &engine;
    for (int k = 0; k < kItems; ++k) {
      const QByteArray link = QString::fromUtf8(r.link)
                                  .replace("%1", QString::number(k + 1))
                                  .replace("%2", QString::number(k + 2))
                                  .toUtf8();
      board.items[k] = It(0, 2, k == 0 ? r.firstSel : r.otherSel, link.constData());
    }
    // The page build: each enabled item with rules, in page order, as one
    // pass. Each item it starts from would otherwise run its whole chain
    // again: n(n+1)/2 runs.
    {
      const LinkRuleEngine::Pass pass(engine);
      for (int k = 0; k < kItems; ++k) {
        if (board.items.at(k).enabled) {
          ASSERT_NO_THROW(board.change(k));
        }
      }
    }
    EXPECT_LE(engine.ruleRuns(), kItems);
    const long built = engine.ruleRuns();
    ASSERT_NO_THROW(board.pick(0, 0));
    EXPECT_LE(engine.ruleRuns() - built, kItems);
    for (int k = 1; k < kItems; ++k) {
      SCOPED_TRACE(k);
      Check(board.items.at(k), r.after);
    }
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    check(r);
  }
}

TEST(LinkRules, BadFieldEndsTheWholeChainWithAnError) {
  struct Case {
    const char* name;
    std::map<int, TableBoard::Item> items;
    std::vector<Expect> expect;
  };
  const std::vector<Case> cases = {
      {"bad field after a good entry: the good one applied",
       {{2, It(0, 2, 1, "0,0,5,0|0,x,6,0")}, {5, It(0, 2, 0)}, {6, It(0, 2, 0)}},
       {{5, {}, false}, {6, {}, true}}},
      {"bad field in a target reached by selection: the source stops too",
       {{2, It(1, 1, 0, "0,2,5,1|0,0,6,0")}, {5, It(0, 2, 0, "1,0,x,0")}, {6, It(0, 2, 0)}},
       {{5, 1}, {6, {}, true}, {2, {}, {}, {}, {}, false}}},
      {"range that does not expand", {{2, It(0, 2, 1, "0-1/x")}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableBoard board;
    LinkRuleEngine engine(board);
    board.engine = &engine;
    board.items = c.items;
    EXPECT_THROW(board.pick(2, 0), LinkRuleError);
    EXPECT_FALSE(engine.running());
    for (const Expect& e : c.expect) {
      Check(board.items.at(e.item), e);
    }
    // The engine is usable again after the error.
    board.items[9] = It(0, 2, 0);
    EXPECT_NO_THROW(board.pick(9, 1));
  }
}

TEST(LinkRules, ParseLinkText) {
  using S = LinkEntry::State;
  struct Row {
    const char* text;
    std::vector<std::pair<S, std::array<int, 4>>> entries;
  };
  const std::vector<Row> rows = {
      {"", {}},
      {"1,1,5,0", {{S::Ok, {1, 1, 5, 0}}}},
      {"0,2,5,3|1,0,6,0", {{S::Ok, {0, 2, 5, 3}}, {S::Ok, {1, 0, 6, 0}}}},
      {"0,1|1,1,5,0", {{S::Short, {}}}},
      {" 1, 1,5 ,0,9", {{S::Ok, {1, 1, 5, 0}}}},
      {"1,1,5,0|a,1,5,0|2,1,6,0", {{S::Ok, {1, 1, 5, 0}}, {S::Bad, {}}, {S::Ok, {2, 1, 6, 0}}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    const std::vector<LinkEntry> got = ParseLinkText(QString::fromUtf8(r.text));
    ASSERT_EQ(got.size(), r.entries.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].state, r.entries[i].first);
      if (got[i].state != S::Ok) {
        continue;
      }
      const std::array<int, 4> fields = {got[i].trigger, got[i].kind, got[i].target, got[i].value};
      EXPECT_EQ(fields, r.entries[i].second);
    }
  }
  EXPECT_THROW(ParseLinkText("0-1/x"), LinkRuleError);
}

}  // namespace
