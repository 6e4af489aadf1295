#include "params/LinkRules.h"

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
    // Within a pass the items handled so far stay handled.
    if (passes_ == 0) handled_.clear();
    pending_ = nullptr;
    struct Reset {
      LinkRuleEngine& e;
      ~Reset() {
        if (e.passes_ == 0) e.handled_.clear();
        e.pending_ = nullptr;
      }
    } reset{*this};
    enter(item);
    return;
  }
  // Called back by the board while a rule works: the error waits for that
  // rule, which rethrows it (nothing is thrown through the board).
  try {
    // The target of a selection rule runs in that rule's cascade, but its
    // rules are read here, where its change event reads them: a text that
    // cannot be read ends the chain at the rule that selected it.
    if (item == selecting_) {
      checkReadable(item);
      return;
    }
    enter(item);
  } catch (...) {
    if (!pending_) pending_ = std::current_exception();
  }
}

void LinkRuleEngine::enter(int item) {
  // Run twice for the same entry, an item would apply the same rules again
  // and run its targets again: along a chain of targets that doubles at
  // every item. A later rule that gives the item another entry runs it anew.
  if (!handled_.insert({item, board_.selectedIndex(item)}).second) return;
  DepthGuard depth(depth_);
  ++runs_;
  run(item);
}

void LinkRuleEngine::checkReadable(int item) const {
  if (EffectiveMode(board_.mode(item)) == kModeRpmBars) return;
  for (const LinkEntry& e : ParseLinkText(board_.link(item))) {
    if (e.state == LinkEntry::State::Short) return;
    if (e.state == LinkEntry::State::Bad) throw LinkRuleError(e.error.toStdString());
  }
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
    std::vector<bool> selected(entries.size(), false);
    // Targets a rule selected run as their change events would have run
    // them, also when a short entry ends this item's rules; the others only
    // in the cascade proper.
    auto cascade = [&](bool proper) {
      for (size_t i = 0; i < entries.size(); ++i) {
        const LinkEntry& e = entries[i];
        if (e.state != LinkEntry::State::Ok) return;
        if (!board_.hasCombo(e.target)) continue;
        if (selected[i]) {
          enter(e.target);
          // The target's own rules ran after the selection rule: its value
          // box ends as the selection rule leaves it.
          updateValueBoxEnabled(e.target);
        } else if (proper && board_.comboEnabled(e.target) && !board_.link(e.target).isEmpty()) {
          // The targets apply their own rules in their new state.
          enter(e.target);
        }
      }
    };
    for (size_t i = 0; i < entries.size(); ++i) {
      const LinkEntry& e = entries[i];
      if (e.state == LinkEntry::State::Short) {
        cascade(false);
        return;
      }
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
            selected[i] = true;
            selecting_ = e.target;
            struct Selected {
              int& s;
              ~Selected() { s = -1; }
            } selectedNow{selecting_};
            board_.selectEntry(e.target, e.value);
            rethrowPending();
          }
          updateValueBoxEnabled(e.target);
          break;
        default:
          break;
      }
    }
    cascade(true);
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
