#pragma once
// A handler that talks to the device runs as one operation. It may start
// only when no other operation is running and, when it needs one, a device
// is identified; while it runs it holds Busy, so the poll stays away and a
// transfer ends at its next check once a reset clears Busy. Every device
// wait pumps events, so a reset can come inside the operation: after each
// wait it asks interrupted(). It ends in one place, where Busy is cleared
// unless a reset already took the operation over (an operation begun after
// that reset keeps its Busy).
#include <cstdint>
#include <optional>

#include "device/HandlerScope.h"

class TfrmInterface;

// What an operation waits for before it starts. The defaults are the rule
// of the settings write; handlers that never checked a part keep it off.
struct OperationRule {
  bool refusedWhileBusy = true;
  bool needsIdentified = true;
  bool refusedInDemo = true;
  // Another handler is waiting on the device (it would read our replies).
  bool refusedWhileHandlerWaits = true;
  // Pages that a reset threw away are still to be rebuilt.
  bool refusedWhileRebuildPending = true;
  // A condition of the handler's own (its button still enabled, say).
  bool allowed = true;
  // Busy is set on entry; off where the handler sets it at its own step.
  bool marksBusy = true;
  // Busy is cleared at the end; off where an enclosing handler ends it.
  bool endsBusy = true;
  // The window is disabled while the operation runs, so it takes no second
  // click; it is enabled again at the end.
  bool disablesWindow = false;

  // Enters whatever the state: for handlers that never checked it.
  static OperationRule Unchecked() {
    OperationRule r;
    r.refusedWhileBusy = false;
    r.needsIdentified = false;
    r.refusedInDemo = false;
    r.refusedWhileHandlerWaits = false;
    r.refusedWhileRebuildPending = false;
    return r;
  }
};

// The state the rule is judged on.
struct OperationFacts {
  bool busy = false;
  bool identified = false;
  bool demo = false;
  bool handlerWaiting = false;
  bool rebuildPending = false;
};

bool MayEnterOperation(const OperationRule& rule, const OperationFacts& facts);

// The operation over plain state: entry, Busy and the reset count. The
// window's guard below adds its scope and widgets.
class OperationSpan {
 public:
  OperationSpan(bool& busy, const uint64_t& epoch, const OperationRule& rule, const OperationFacts& facts);
  ~OperationSpan() { end(); }
  OperationSpan(const OperationSpan&) = delete;
  OperationSpan& operator=(const OperationSpan&) = delete;

  bool entered() const { return entered_; }
  // The device state was reset since the operation began.
  bool interrupted() const { return epoch_ != startEpoch_; }
  // Ends the operation now; later calls do nothing.
  void end();

 private:
  bool& busy_;
  const uint64_t& epoch_;
  const uint64_t startEpoch_;
  const bool entered_;
  const bool endsBusy_;
  bool ended_ = false;
};

class OperationGuard {
 public:
  OperationGuard(TfrmInterface& w, const OperationRule& rule = {});
  ~OperationGuard();
  OperationGuard(const OperationGuard&) = delete;
  OperationGuard& operator=(const OperationGuard&) = delete;

  // Whether the rule let the operation start; a refused guard changed
  // nothing and does nothing at its end.
  static bool mayEnter(const TfrmInterface& w, const OperationRule& rule);
  bool entered() const { return span_.entered(); }
  explicit operator bool() const { return entered(); }
  bool interrupted() const { return span_.interrupted(); }
  // For the steps that take the handler's scope. Only while entered.
  const HandlerScope& scope() const { return *scope_; }

  // The window back on before the operation ends: a result shown in a
  // dialog owned by a disabled window would take no click.
  void enableWindow();
  // Ends the operation before the handler returns: the progress dialog it
  // left open freed, the window enabled, Busy cleared unless a reset took
  // over. The scope stays open until the guard goes, so a rebuild still
  // waits for the handler.
  void finish();

 private:
  TfrmInterface& w_;
  OperationSpan span_;
  std::optional<HandlerScope> scope_;
  bool windowDisabled_ = false;
  bool finished_ = false;
};
