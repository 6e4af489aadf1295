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
    // Within a pass what the items' runs left stays known.
    if (passes_ == 0) memo_ = Memo{};
    pending_ = nullptr;
    struct Reset {
      LinkRuleEngine& e;
      ~Reset() {
        if (e.passes_ == 0) e.memo_ = Memo{};
        e.pending_ = nullptr;
      }
    } reset{*this};
    enter(item);
    return;
  }
  // Called back by the board while a rule works (the change event of a
  // selection rule's target): the error waits for that rule, which rethrows
  // it (nothing is thrown through the board).
  try {
    enter(item);
  } catch (...) {
    if (!pending_) pending_ = std::current_exception();
  }
}

void LinkRuleEngine::enter(int item) {
  // Rules that lead back to an item whose rules are running end here.
  for (const Frame& f : memo_.frames) {
    if (f.item == item) return;
  }
  if (unchanged(item)) return;
  if (!memo_.handled.insert({item, board_.selectedIndex(item)}).second && memo_.runs >= kExactRuns) {
    if (!memo_.capped) {
      memo_.capped = true;
      qWarning(
          "link rules: more than %ld rule runs in one change, at item %d; items already run for the entry "
          "they show are not run again",
          kExactRuns, item);
    }
    return;
  }
  DepthGuard depth(depth_);
  ++runs_;
  ++memo_.runs;
  memo_.frames.push_back(Frame{item, {}, false});
  // An error leaves with the frame dropped: a run that did not end leaves
  // nothing to go by.
  struct Pop {
    std::vector<Frame>& frames;
    bool armed = true;
    ~Pop() {
      if (armed) frames.pop_back();
    }
  } pop{memo_.frames};
  run(item);
  pop.armed = false;
  Frame frame = std::move(memo_.frames.back());
  memo_.frames.pop_back();

  // The run can be left out next time only if running it again would
  // start from what it read: a value it read before setting it, and that
  // changed later in the run, would be read differently.
  std::vector<Touch> touches;
  touches.reserve(frame.touched.keys().size());
  bool repeatable = !frame.blind;
  for (const int key : frame.touched.keys()) {
    const Access& access = frame.touched.at(key);
    const int end = current(key);
    if (access.use != Use::Write && access.value != end) repeatable = false;
    touches.push_back(Touch{key, access.use, end});
  }
  if (repeatable) {
    memo_.done[item] = std::move(touches);
  } else {
    memo_.done.erase(item);
  }
  // The item that reached this one depends on all it touched.
  if (!memo_.frames.empty()) {
    Frame& outer = memo_.frames.back();
    for (const int key : frame.touched.keys()) outer.touched.note(key, frame.touched.at(key));
    outer.blind = outer.blind || frame.blind;
  }
}

bool LinkRuleEngine::unchanged(int item) {
  const auto it = memo_.done.find(item);
  if (it == memo_.done.end()) return false;
  for (const Touch& t : it->second) {
    if (current(t.key) != t.end) return false;
  }
  // Left out, the run still counts as read by the item that reached it.
  if (!memo_.frames.empty()) {
    Touched& outer = memo_.frames.back().touched;
    for (const Touch& t : it->second) outer.note(t.key, Access{t.use, t.end});
  }
  return true;
}

int LinkRuleEngine::current(int key) const {
  const int item = key / kFields;
  switch (key % kFields) {
    case Selection:
      return board_.selectedIndex(item);
    case Enabled:
      return board_.comboEnabled(item) ? 1 : 0;
    default:
      return key < static_cast<int>(memo_.shown.size()) ? memo_.shown[key] : -1;
  }
}

void LinkRuleEngine::touch(int item, Field field, Use use, int value) {
  if (memo_.frames.empty()) return;
  Frame& frame = memo_.frames.back();
  if (item < 0) {
    frame.blind = true;
  } else {
    frame.touched.note(KeyOf(item, field), Access{use, value});
  }
}

int LinkRuleEngine::readSelection(int item, Use use) {
  const int sel = board_.selectedIndex(item);
  touch(item, Selection, use, sel);
  return sel;
}

bool LinkRuleEngine::readEnabled(int item, Use use) {
  const bool enabled = board_.comboEnabled(item);
  touch(item, Enabled, use, enabled ? 1 : 0);
  return enabled;
}

void LinkRuleEngine::show(int item, Field field, bool on) {
  touch(item, field, Use::Write, 0);
  if (item >= 0) {
    const int key = KeyOf(item, field);
    if (key >= static_cast<int>(memo_.shown.size())) memo_.shown.resize(key + 1, -1);
    memo_.shown[key] = on ? 1 : 0;
  }
  switch (field) {
    case Visible:
      board_.setComboVisible(item, on);
      break;
    case BoxVisible:
      board_.setValueBoxVisible(item, on);
      break;
    case BoxEnabled:
      board_.setValueBoxEnabled(item, on);
      break;
    default:
      break;
  }
}

void LinkRuleEngine::rethrowPending() {
  if (!pending_) return;
  std::exception_ptr e = pending_;
  pending_ = nullptr;
  std::rethrow_exception(e);
}

void LinkRuleEngine::updateValueBoxEnabled(int target) {
  // Called after every rule that sets the target's combo.
  const bool enabled = readEnabled(target, Use::Look);
  show(target, BoxEnabled, enabled && readSelection(target, Use::Look) == board_.entryCount(target) - 1);
}

void LinkRuleEngine::run(int item) {
  const int m = EffectiveMode(board_.mode(item));
  // Items of the wave-table mode apply no link rules.
  if (m != kModeRpmBars) {
    const std::vector<LinkEntry> entries = ParseLinkText(board_.link(item));
    for (const LinkEntry& e : entries) {
      // A short entry ends the item's handling: no later rule, no cascade,
      // not even the item's own value box.
      if (e.state == LinkEntry::State::Short) return;
      if (e.state == LinkEntry::State::Bad) throw LinkRuleError(e.error.toStdString());
      if (!board_.hasCombo(e.target)) continue;
      const int idx = readSelection(item);
      switch (e.kind) {
        case static_cast<int>(LinkKind::Visibility): {
          const bool visible = idx != e.trigger;
          show(e.target, Visible, visible);
          show(e.target, BoxVisible, visible);
          break;
        }
        case static_cast<int>(LinkKind::Enable):
          touch(e.target, Enabled, Use::Write, 0);
          board_.setComboEnabled(e.target, idx != e.trigger);
          updateValueBoxEnabled(e.target);
          break;
        case static_cast<int>(LinkKind::Selection):
          if (idx == e.trigger && !board_.selectionStandsIn(item)) {
            // Raises the target's change event, which runs its rules now.
            touch(e.target, Selection, Use::Write, 0);
            board_.selectEntry(e.target, e.value);
            rethrowPending();
          }
          updateValueBoxEnabled(e.target);
          break;
        default:
          break;
      }
    }
    // The targets apply their own rules in their new state.
    for (const LinkEntry& e : entries) {
      if (e.state != LinkEntry::State::Ok) return;
      if (board_.hasCombo(e.target) && readEnabled(e.target) && !board_.link(e.target).isEmpty())
        enter(e.target);
    }
  }

  if (HasCustomValueBox(m) || IsCurveMode(m)) {
    const bool last = readSelection(item) == board_.entryCount(item) - 1;
    show(item, BoxEnabled, last);
    if (last) {
      board_.focusValueBox(item);
      if (IsCurveMode(m) && board_.editorsAllowed()) board_.openEditor(item);
    }
  }
}
