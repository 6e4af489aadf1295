#include "params/LinkRules.h"

#include <algorithm>

#include "app/Utils.h"
#include "params/Profile.h"

namespace {

bool ReadInt(const QString& field, int& out) {
  bool ok = false;
  out = field.trimmed().toInt(&ok, 10);
  return ok;
}

// Leaves the depth counter right on every way out of a rule.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

std::vector<LinkEntry> ParseLinkText(const QString& link) {
  QStringList items;
  try {
    items = ExpandValueList(link);
  } catch (const ValueListError& e) {
    throw LinkRuleError(QStringLiteral("Link rule \"%1\" cannot be read: %2")
                            .arg(link, QString::fromUtf8(e.what()))
                            .toStdString());
  }
  std::vector<LinkEntry> entries;
  for (const QString& item : items) {
    const QStringList fields = SplitText(QStringLiteral(","), item);
    LinkEntry e;
    if (fields.size() < 4) {
      // The rules of the item end here; later entries are never reached.
      e.state = LinkEntry::State::Short;
      entries.push_back(e);
      break;
    }
    int* fieldsOut[] = {&e.trigger, &e.kind, &e.target, &e.value};
    for (int f = 0; f < 4; ++f) {
      if (!ReadInt(fields[f], *fieldsOut[f])) {
        e.state = LinkEntry::State::Bad;
        e.error = QStringLiteral("Link rule \"%1\": \"%2\" is not a decimal integer").arg(item, fields[f]);
        break;
      }
    }
    entries.push_back(e);
  }
  return entries;
}

bool HasCustomValueBox(int mode) {
  const int m = EffectiveMode(mode);
  return m == kModeCustomInt || m == kModeCustomTenths;
}

void LinkRuleEngine::comboChanged(int item) {
  if (depth_ == 0) {
    stack_.clear();
    pending_ = nullptr;
    struct Reset {
      LinkRuleEngine& e;
      ~Reset() {
        e.stack_.clear();
        e.pending_ = nullptr;
      }
    } reset{*this};
    enter(item);
    return;
  }
  // Called back by the board while a rule selects an entry: the error waits
  // for that rule, which rethrows it (nothing is thrown through the board).
  try {
    enter(item);
  } catch (...) {
    if (!pending_) pending_ = std::current_exception();
  }
}

void LinkRuleEngine::enter(int item) {
  // Only an item whose rules are running already is left out: that is a
  // cycle. A target handled before, by its change event, runs again in the
  // cascade, so the last rule applied is the one the rule order says.
  if (std::find(stack_.begin(), stack_.end(), item) != stack_.end()) return;
  stack_.push_back(item);
  struct Pop {
    std::vector<int>& s;
    ~Pop() { s.pop_back(); }
  } pop{stack_};
  DepthGuard depth(depth_);
  run(item);
}

void LinkRuleEngine::rethrowPending() {
  if (!pending_) return;
  std::exception_ptr e = pending_;
  pending_ = nullptr;
  std::rethrow_exception(e);
}

void LinkRuleEngine::updateValueBoxEnabled(int target) {
  board_.setValueBoxEnabled(
      target, board_.comboEnabled(target) && board_.selectedIndex(target) == board_.entryCount(target) - 1);
}

void LinkRuleEngine::run(int item) {
  const int m = EffectiveMode(board_.mode(item));
  // Items of the wave-table mode apply no link rules.
  if (m != kModeRpmBars) {
    const std::vector<LinkEntry> entries = ParseLinkText(board_.link(item));
    for (const LinkEntry& e : entries) {
      if (e.state == LinkEntry::State::Short) return;
      if (e.state == LinkEntry::State::Bad) throw LinkRuleError(e.error.toStdString());
      if (!board_.hasCombo(e.target)) continue;
      const int idx = board_.selectedIndex(item);
      switch (e.kind) {
        case static_cast<int>(LinkKind::Visibility): {
          const bool visible = idx != e.trigger;
          board_.setComboVisible(e.target, visible);
          board_.setValueBoxVisible(e.target, visible);
          break;
        }
        case static_cast<int>(LinkKind::Enable):
          board_.setComboEnabled(e.target, idx != e.trigger);
          updateValueBoxEnabled(e.target);
          break;
        case static_cast<int>(LinkKind::Selection):
          if (idx == e.trigger && !board_.selectionStandsIn(item)) {
            board_.selectEntry(e.target, e.value);
            rethrowPending();
          }
          updateValueBoxEnabled(e.target);
          break;
        default:
          break;
      }
    }
    // Cascade: the targets apply their own rules in their new state.
    for (const LinkEntry& e : entries) {
      if (e.state != LinkEntry::State::Ok) return;
      if (board_.hasCombo(e.target) && board_.comboEnabled(e.target) && !board_.link(e.target).isEmpty())
        enter(e.target);
    }
  }

  if (HasCustomValueBox(m) || IsCurveMode(m)) {
    const bool last = board_.selectedIndex(item) == board_.entryCount(item) - 1;
    board_.setValueBoxEnabled(item, last);
    if (last) {
      board_.focusValueBox(item);
      if (IsCurveMode(m) && board_.editorsAllowed()) board_.openEditor(item);
    }
  }
}
