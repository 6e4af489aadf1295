#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <random>

#include "params/LinkRules.h"
#include "params/Profile.h"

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
  int changes = 0, maxChanges = 1000;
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
    if (changes > maxChanges) throw std::runtime_error("cascade does not end");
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

// Items that select or enable one another in a chain or in a lattice of
// layers: an item reached again is left out while nothing its last run
// depended on changed, so the page build's pass over the items and a
// user's selection cost one run per item, not a doubling at each item.
TEST(LinkRules, ChainsRunEachItemOncePerChange) {
  constexpr int kItems = 40;
  struct Row {
    const char* name;
    // Of item k; %1 is k + 1, %2 is k + 2, %3 and %4 the two items of the
    // layer after k's when the items are layers of two.
    const char* link;
    int firstSel, otherSel;
    Expect after;  // every item a rule reaches once item 0 picked entry 0
    int reachedFrom = 1;
  };
  const std::vector<Row> rows = {
      {"each selects the next", "0,2,%1,0", 1, 1, {0, 0}},
      {"each selects the next two", "0,2,%1,0|0,2,%2,0", 1, 1, {0, 0}},
      {"each enables the next two", "1,1,%1,0|1,1,%2,0", 1, 0, {0, 0, {}, true}},
      {"lattice: each enables both items of the next layer", "1,1,%3,0|1,1,%4,0", 1, 0, {0, 0, {}, true}, 2},
      {"lattice: each selects both items of the next layer", "0,2,%3,0|0,2,%4,0", 1, 1, {0, 0}, 2},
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
                                  .replace("%3", QString::number(k / 2 * 2 + 2))
                                  .replace("%4", QString::number(k / 2 * 2 + 3))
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
    for (int k = r.reachedFrom; k < kItems; ++k) {
      SCOPED_TRACE(k);
      Check(board.items.at(k), r.after);
    }
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    check(r);
  }
}

// The rules of a page build (every enabled item with rules, in page order,
// as one pass) and then the user's picks.
void BuildPage(TableBoard& board, LinkRuleEngine& engine) {
  const LinkRuleEngine::Pass pass(engine);
  for (const auto& [n, it] : board.items) {
    if (!board.items.at(n).link.isEmpty() && board.items.at(n).enabled) board.change(n);
  }
}

// Shapes where running an item again often does change something, so
// items cannot simply be left out: the runs stay a few per item where the
// rules allow it, and a few thousand a change where they do not (past that
// bound an item runs at most once more for each entry it shows).
TEST(LinkRules, RunsStayBoundedWhereItemsCannotBeLeftOut) {
  constexpr int kItems = 40;
  struct Row {
    const char* name;
    // Of item k; %1, %2, %3 are k + 1, k + 2, k + 3, %4 and %5 the two items
    // of the layer after k's when the items are layers of two.
    const char* link;
    bool back;  // targets past the last item count from the first again
    long most;  // runs of the build and of the selection, each
  };
  // Without the bound, the third shape runs on past 100 000 runs.
  constexpr long kFewThousand = 5000;
  const std::vector<Row> rows = {
      // A rule reads the target's state for its value box before a later
      // rule locks the target: that look does not count once the target is
      // set again.
      {"layers: each selects the first of the next layer, then locks it and unlocks the second",
       "0,2,%4,0|1,1,%5,0|0,1,%4,0", false, 10 * kItems},
      {"the same, the last layer leading back to the first", "0,2,%4,0|1,1,%5,0|0,1,%4,0", true,
       kFewThousand},
      {"each selects the next and the third after apart, and locks the second after",
       "1,2,%3,0|1,2,%1,1|0,1,%2,0", false, kFewThousand},
      {"the same, leading round", "1,2,%3,0|1,2,%1,1|0,1,%2,0", true, kFewThousand},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TableBoard board;
    LinkRuleEngine engine(board);
    board.engine = &engine;
    board.maxChanges = 100000;
    for (int k = 0; k < kItems; ++k) {
      auto target = [&](int n) { return QString::number(r.back ? n % kItems : n); };
      const QByteArray link = QString::fromUtf8(r.link)
                                  .replace("%1", target(k + 1))
                                  .replace("%2", target(k + 2))
                                  .replace("%3", target(k + 3))
                                  .replace("%4", target(k / 2 * 2 + 2))
                                  .replace("%5", target(k / 2 * 2 + 3))
                                  .toUtf8();
      board.items[k] = It(0, 2, 1, link.constData());
    }
    ASSERT_NO_THROW(BuildPage(board, engine));
    const long built = engine.ruleRuns();
    EXPECT_LE(built, r.most);
    ASSERT_NO_THROW(board.pick(0, 0));
    EXPECT_LE(engine.ruleRuns() - built, r.most);
    EXPECT_FALSE(engine.running());
  }
}

// Two items that rule one target: whichever reached the target last, the
// target's own rules apply after it, so the same selections give the same
// states on every path.
TEST(LinkRules, TargetsOwnRulesApplyLastOnEveryPath) {
  // Timing auto(*)|manual: auto locks Timing value. Motor sensorless(*)|
  // sensored: sensored locks Timing and Timing value.
  const std::map<int, TableBoard::Item> motor = {
      {0, It(0, 2, 0, "0,1,2,0")}, {1, It(0, 2, 0, "1,1,0,0|1,1,2,0")}, {2, It(1, 4, 3)}};
  auto withMode = [&](const char* link) {
    std::map<int, TableBoard::Item> items = motor;
    items[3] = It(0, 2, 0, link);  // basic(*)|expert
    return items;
  };
  struct Row {
    const char* name;
    std::map<int, TableBoard::Item> items;
    std::vector<std::pair<int, int>> picks;  // item, entry
  };
  const std::vector<Row> rows = {
      {"motor: sensored and back to sensorless", motor, {{1, 1}, {1, 0}}},
      {"mode: expert unlocks Timing and Motor",
       withMode("0,1,0,0|0,1,1,0"),
       {{3, 1}, {1, 1}, {1, 0}, {3, 0}}},
      {"mode: expert unlocks Motor and Timing value", withMode("0,1,1,0|0,1,2,0"), {{3, 1}, {1, 1}, {1, 0}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TableBoard board;
    LinkRuleEngine engine(board);
    board.engine = &engine;
    board.items = r.items;
    auto checkLocked = [&](const char* step) {
      SCOPED_TRACE(step);
      const TableBoard::Item& timing = board.items.at(0);
      if (timing.enabled && timing.sel == 0) {
        EXPECT_FALSE(board.items.at(2).enabled);
        EXPECT_FALSE(board.items.at(2).boxEnabled);
      }
    };
    ASSERT_NO_THROW(BuildPage(board, engine));
    checkLocked("page build");
    for (const auto& [item, entry] : r.picks) {
      ASSERT_NO_THROW(board.pick(item, entry));
      checkLocked(QStringLiteral("item %1 picks %2").arg(item).arg(entry).toUtf8().constData());
    }
  }
}

// The cascade exactly as the handler is specified to run: each rule in
// order, a selection rule running the target's handler at once, then every
// enabled target with rules run again, with no guard and no shortcut. Only
// boards without cycles end under it.
struct ModelItem {
  int mode = 0, count = 2, sel = 0;
  std::vector<std::array<int, 4>> entries;  // trigger, kind, target, value
  bool endsShort = false;                   // a two-field entry after the others
  bool visible = true, enabled = true, boxVisible = false, boxEnabled = false;

  bool hasRules() const { return !entries.empty() || endsShort; }
  QString link() const {
    QStringList parts;
    for (const auto& e : entries)
      parts << QStringLiteral("%1,%2,%3,%4").arg(e[0]).arg(e[1]).arg(e[2]).arg(e[3]);
    if (endsShort) parts << QStringLiteral("1,1");
    return parts.join(u'|');
  }
};

class ModelBoard {
 public:
  std::map<int, ModelItem> items;

  void change(int n) {
    ModelItem& it = items.at(n);
    if (it.mode != kModeRpmBars) {
      for (const auto& [trigger, kind, target, value] : it.entries) {
        if (!items.count(target)) continue;
        ModelItem& t = items.at(target);
        if (kind == 0) {
          t.visible = t.boxVisible = it.sel != trigger;
        } else if (kind == 1) {
          t.enabled = it.sel != trigger;
          t.boxEnabled = t.enabled && t.sel == t.count - 1;
        } else if (kind == 2) {
          if (it.sel == trigger) {
            t.sel = value;
            change(target);
          }
          t.boxEnabled = t.enabled && t.sel == t.count - 1;
        }
      }
      if (it.endsShort) return;
      for (const auto& e : it.entries) {
        const int target = e[2];
        if (items.count(target) && items.at(target).enabled && items.at(target).hasRules()) change(target);
      }
    }
    if (it.mode == kModeCustomInt || it.mode == kModeRpmBars) it.boxEnabled = it.sel == it.count - 1;
  }
  void build() {
    for (const auto& [n, it] : items) {
      if (it.hasRules() && it.enabled) change(n);
    }
  }
};

// Random boards of up to eight items whose rules lead on in one direction
// only, built and then picked on: the engine ends where the plain cascade
// ends.
TEST(LinkRules, EndsWhereThePlainCascadeEnds) {
  std::mt19937 random(20261217);
  auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  int compared = 0;
  for (int round = 0; round < 3000 && !testing::Test::HasFailure(); ++round) {
    const int n = 2 + pick(7);
    // Rules lead from an item only to items after it in this order, which
    // is not the page order.
    std::vector<int> order(n);
    for (int k = 0; k < n; ++k) order[k] = k;
    std::shuffle(order.begin(), order.end(), random);
    ModelBoard model;
    for (int k = 0; k < n; ++k) {
      ModelItem it;
      it.mode = pick(6) == 0 ? kModeRpmBars : pick(3) == 0 ? kModeCustomInt : kModeOption;
      it.count = 2 + pick(3);
      it.sel = pick(it.count);
      it.enabled = pick(5) != 0;
      it.visible = pick(5) != 0;
      model.items[k] = it;
    }
    for (int p = 0; p + 1 < n; ++p) {
      ModelItem& it = model.items.at(order[p]);
      for (int e = pick(4); e > 0; --e) {
        const int target = pick(8) == 0 ? 20 : order[p + 1 + pick(n - p - 1)];
        const int targetCount = model.items.count(target) ? model.items.at(target).count : 2;
        it.entries.push_back({pick(it.count), pick(7) == 0 ? 5 : pick(3), target, pick(targetCount)});
      }
      it.endsShort = pick(10) == 0;
    }
    TableBoard board;
    LinkRuleEngine engine(board);
    board.engine = &engine;
    for (const auto& [k, m] : model.items) {
      TableBoard::Item it = It(m.mode, m.count, m.sel);
      it.link = m.link();
      it.visible = m.visible;
      it.enabled = m.enabled;
      board.items[k] = it;
    }
    QString shape;
    for (const auto& [k, m] : model.items) {
      shape += QStringLiteral(" %1:%2/%3/%4/%5 \"%6\"")
                   .arg(k)
                   .arg(m.mode)
                   .arg(m.sel)
                   .arg(m.count)
                   .arg(m.enabled)
                   .arg(m.link());
    }
    SCOPED_TRACE(shape.toStdString());
    auto compare = [&](const char* step) {
      SCOPED_TRACE(step);
      ++compared;
      for (const auto& [k, m] : model.items) {
        SCOPED_TRACE(k);
        const TableBoard::Item& it = board.items.at(k);
        EXPECT_EQ(it.sel, m.sel);
        EXPECT_EQ(it.enabled, m.enabled);
        EXPECT_EQ(it.visible, m.visible);
        EXPECT_EQ(it.boxVisible, m.boxVisible);
        EXPECT_EQ(it.boxEnabled, m.boxEnabled);
      }
    };
    model.build();
    ASSERT_NO_THROW(BuildPage(board, engine));
    compare("page build");
    for (int step = 0; step < 2; ++step) {
      const int item = pick(n);
      const int entry = pick(model.items.at(item).count);
      model.items.at(item).sel = entry;
      model.change(item);
      ASSERT_NO_THROW(board.pick(item, entry));
      compare("pick");
    }
  }
  EXPECT_EQ(compared, 3 * 3000);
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
