// Runs the link rules of long chains and lattices of items that reach one
// another, as a page build (every enabled item with rules, in page order, as
// one pass) and as one selection, and prints the rule runs and the time of
// each (median and worst of the runs). Then random boards of 40 items, with
// rules that lead only onwards and with rules that may lead back, print the
// most rule runs one change took, the slowest change and how many changes
// reached the engine's bound on runs.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "params/LinkRules.h"

namespace {

constexpr int kItems = 40;
constexpr int kRuns = 21;

// Changes that reached the bound on runs: the engine logs each.
int capped = 0;
void CountCapped(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (text.startsWith(QStringLiteral("link rules: more than"))) ++capped;
}

// The item widgets as a table; a selection raises the change event at once,
// as the window's combos do.
class Board : public ItemBoard {
 public:
  struct Item {
    int count = 2, sel = 0;
    QString link;
    bool enabled = true;
  };
  std::map<int, Item> items;
  LinkRuleEngine* engine = nullptr;

  bool hasCombo(int n) const override { return items.count(n) != 0; }
  int selectedIndex(int n) const override { return items.at(n).sel; }
  int entryCount(int n) const override { return items.at(n).count; }
  bool comboEnabled(int n) const override { return items.at(n).enabled; }
  void setComboVisible(int, bool) override {}
  void setComboEnabled(int n, bool e) override { items.at(n).enabled = e; }
  void selectEntry(int n, int index) override {
    items.at(n).sel = index;
    engine->comboChanged(n);
  }
  int mode(int) const override { return 0; }
  QString link(int n) const override { return items.at(n).link; }
  void setValueBoxVisible(int, bool) override {}
  void setValueBoxEnabled(int, bool) override {}
  void focusValueBox(int) override {}
  void openEditor(int) override {}
  bool editorsAllowed() const override { return false; }

  void build() {
    const LinkRuleEngine::Pass pass(*engine);
    for (const auto& [n, it] : items) {
      if (!items.at(n).link.isEmpty() && items.at(n).enabled) engine->comboChanged(n);
    }
  }
  void pick(int n, int index) {
    items.at(n).sel = index;
    engine->comboChanged(n);
  }
};

struct Shape {
  const char* name;
  std::function<QString(int)> link;  // of item k
  int firstSel, otherSel;
};

QString Rule(int trigger, int kind, int target) {
  return QStringLiteral("%1,%2,%3,0").arg(trigger).arg(kind).arg(target);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  qInstallMessageHandler(CountCapped);
  // Layers of two: the items of the layer after item k's.
  auto next = [](int k, int i) { return k / 2 * 2 + 2 + i; };
  const std::vector<Shape> shapes = {
      {"chain: each selects the next", [](int k) { return Rule(0, 2, k + 1); }, 1, 1},
      {"chain: each enables the next", [](int k) { return Rule(1, 1, k + 1); }, 1, 0},
      {"each selects the next two", [](int k) { return Rule(0, 2, k + 1) + '|' + Rule(0, 2, k + 2); }, 1, 1},
      {"lattice of 20 diamonds, enable",
       [&](int k) { return Rule(1, 1, next(k, 0)) + '|' + Rule(1, 1, next(k, 1)); }, 1, 0},
      {"lattice of 20 diamonds, select",
       [&](int k) { return Rule(0, 2, next(k, 0)) + '|' + Rule(0, 2, next(k, 1)); }, 1, 1},
      // Past the engine's bound on runs: items selected apart along paths
      // of different lengths.
      {"selects next and third after apart",
       [](int k) {
         return Rule(1, 2, k + 3) + '|' + QStringLiteral("1,2,%1,1|").arg(k + 1) + Rule(0, 1, k + 2);
       },
       1, 1},
  };
  std::printf("%d items, %d runs each; rule runs and time of a page build and of one selection\n", kItems,
              kRuns);
  std::printf("%-34s %8s %10s %10s %8s %10s %10s\n", "shape", "build", "median ms", "worst ms", "select",
              "median ms", "worst ms");
  for (const Shape& s : shapes) {
    std::vector<double> buildMs, pickMs;
    long buildRuns = 0, pickRuns = 0;
    for (int run = 0; run < kRuns; ++run) {
      Board board;
      LinkRuleEngine engine(board);
      board.engine = &engine;
      for (int k = 0; k < kItems; ++k)
        board.items[k] = {2, k == 0 ? s.firstSel : s.otherSel, s.link(k), true};
      QElapsedTimer t;
      t.start();
      board.build();
      buildMs.push_back(t.nsecsElapsed() / 1e6);
      buildRuns = engine.ruleRuns();
      t.restart();
      board.pick(0, 0);
      pickMs.push_back(t.nsecsElapsed() / 1e6);
      pickRuns = engine.ruleRuns() - buildRuns;
    }
    std::printf("%-34s %8ld %10.3f %10.3f %8ld %10.3f %10.3f\n", s.name, buildRuns, Median(buildMs),
                *std::max_element(buildMs.begin(), buildMs.end()), pickRuns, Median(pickMs),
                *std::max_element(pickMs.begin(), pickMs.end()));
  }

  // Random boards of every kind of rule, a few or many rules an item.
  std::mt19937 random(17);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (const int mostRules : {4, 8}) {
    const int kBoards = mostRules > 4 ? 200 : 1000;
    for (const bool onwardsOnly : {true, false}) {
      long most = 0;
      double slowest = 0;
      capped = 0;
      for (int b = 0; b < kBoards; ++b) {
        Board board;
        LinkRuleEngine engine(board);
        board.engine = &engine;
        for (int k = 0; k < kItems; ++k) {
          Board::Item it;
          it.count = 2 + below(3);
          it.sel = below(it.count);
          QStringList rules;
          for (int e = below(mostRules + 1); e > 0; --e) {
            const int target =
                onwardsOnly ? (k + 1 < kItems ? k + 1 + below(kItems - k - 1) : -1) : below(kItems);
            if (target >= 0) {
              rules << QStringLiteral("%1,%2,%3,%4")
                           .arg(below(it.count))
                           .arg(below(3))
                           .arg(target)
                           .arg(below(2));
            }
          }
          it.link = rules.join(u'|');
          board.items[k] = it;
        }
        QElapsedTimer t;
        t.start();
        board.build();
        long before = engine.ruleRuns();
        most = std::max(most, before);
        slowest = std::max(slowest, t.nsecsElapsed() / 1e6);
        for (int p = 0; p < 5; ++p) {
          const int item = below(kItems);
          const int index = below(board.items.at(item).count);
          t.restart();
          board.pick(item, index);
          most = std::max(most, engine.ruleRuns() - before);
          before = engine.ruleRuns();
          slowest = std::max(slowest, t.nsecsElapsed() / 1e6);
        }
      }
      std::printf(
          "%d random boards, up to %d rules an item %s: most runs of one change %ld, slowest %.3f ms, "
          "%d of %d changes reached the bound\n",
          kBoards, mostRules, onwardsOnly ? "leading onwards only" : "that may lead back", most, slowest,
          capped, kBoards * 6);
    }
  }
  return 0;
}
