/*
 * Binds an OperationSpan to the window. The facts it is judged on add the demonstration switch,
 * waiting handlers and a pending rebuild to the session's own. The guard opens a handler scope and
 * disables or enables the window as the kind's rule asks. finish() does its work at most once,
 * whether the handler or the destructor calls it.
 */
#include "device/OperationGuard.h"

#include <QAction>

#include "app/TfrmInterface.h"

namespace {

OperationFacts FactsOf(const TfrmInterface& w) {
  OperationFacts f = SessionFacts(w.Session);
  f.demo = w.Demo1 && w.Demo1->isChecked();
  f.handlerWaiting = w.HandlerDepth > 0;
  f.rebuildPending = w.RebuildPending;
  return f;
}

}  // namespace

bool OperationGuard::mayEnter(const TfrmInterface& w, OperationKind kind) {
  return MayEnterOperation(kind, FactsOf(w));
}

OperationGuard::OperationGuard(TfrmInterface& w, OperationKind kind)
    : w_(w), span_(w.Session, kind, FactsOf(w)) {
  // A refused guard opens no scope and leaves the window alone, so its end does nothing.
  if (!span_.entered()) return;
  // An operation across ticks has no handler on the stack between them.
  if (span_.rule().hold != OperationHold::AcrossTicks) scope_.emplace(w_);
  if (span_.rule().window == OperationWindow::Disabled) disableWindow();
}

OperationGuard::~OperationGuard() {
  finish();
}

bool OperationGuard::mayGoOn() const {
  if (!entered() || finished_ || interrupted()) return false;
  const OperationFacts f = FactsOf(w_);
  return !span_.rule().needsDevice || (f.identified && !f.demo);
}

bool OperationGuard::hold() {
  if (!span_.hold()) return false;
  if (span_.rule().window == OperationWindow::DisabledWhileHeld) disableWindow();
  return true;
}

void OperationGuard::release() {
  span_.release();
  if (span_.rule().window == OperationWindow::DisabledWhileHeld) enableWindow();
}

void OperationGuard::disableWindow() {
  // Inside another operation that disabled it already, the window is that
  // one's to enable again.
  if (windowDisabled_ || !w_.isEnabled()) return;
  windowDisabled_ = true;
  w_.setEnabled(false);
}

void OperationGuard::enableWindow() {
  if (!windowDisabled_) return;
  windowDisabled_ = false;
  w_.setEnabled(true);
}

void OperationGuard::finish() {
  if (!entered() || finished_) return;
  finished_ = true;
  // Only a guard that opened a handler scope frees the progress dialog.
  if (scope_) w_.FreeProgress();
  enableWindow();
  span_.end();
}

void OperationGuard::LendWindow(TfrmInterface& w, const std::function<void()>& show) {
  // The previous enabled state is restored, so a window lent inside an operation that disabled it
  // goes back to disabled.
  const bool wasEnabled = w.isEnabled();
  w.setEnabled(true);
  show();
  w.setEnabled(wasEnabled);
}

void OperationGuard::Cancel(TfrmInterface& w) {
  OperationSpan::Cancel(w.Session);
}
