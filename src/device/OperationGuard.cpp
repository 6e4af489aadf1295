#include "device/OperationGuard.h"

#include <QAction>

#include "app/TfrmInterface.h"

bool MayEnterOperation(const OperationRule& rule, const OperationFacts& facts) {
  if (!rule.allowed) return false;
  if (rule.refusedWhileBusy && facts.busy) return false;
  if (rule.needsIdentified && !facts.identified) return false;
  if (rule.refusedInDemo && facts.demo) return false;
  if (rule.refusedWhileHandlerWaits && facts.handlerWaiting) return false;
  if (rule.refusedWhileRebuildPending && facts.rebuildPending) return false;
  return true;
}

OperationSpan::OperationSpan(bool& busy, const uint64_t& epoch, const OperationRule& rule,
                             const OperationFacts& facts)
    : busy_(busy),
      epoch_(epoch),
      startEpoch_(epoch),
      entered_(MayEnterOperation(rule, facts)),
      endsBusy_(rule.endsBusy) {
  if (entered_ && rule.marksBusy) busy_ = true;
}

void OperationSpan::end() {
  if (!entered_ || ended_) return;
  ended_ = true;
  if (endsBusy_ && !interrupted()) busy_ = false;
}

namespace {

OperationFacts FactsOf(const TfrmInterface& w) {
  OperationFacts f;
  f.busy = w.Session.Busy;
  f.identified = w.Session.DeviceIdentified;
  f.demo = w.Demo1 && w.Demo1->isChecked();
  f.handlerWaiting = w.HandlerDepth > 0;
  f.rebuildPending = w.RebuildPending;
  return f;
}

}  // namespace

bool OperationGuard::mayEnter(const TfrmInterface& w, const OperationRule& rule) {
  return MayEnterOperation(rule, FactsOf(w));
}

OperationGuard::OperationGuard(TfrmInterface& w, const OperationRule& rule)
    : w_(w), span_(w.Session.Busy, w.Session.DeviceEpoch, rule, FactsOf(w)) {
  if (!span_.entered()) return;
  scope_.emplace(w_);
  if (rule.disablesWindow) {
    w_.setEnabled(false);
    windowDisabled_ = true;
  }
}

OperationGuard::~OperationGuard() {
  finish();
}

void OperationGuard::enableWindow() {
  if (!windowDisabled_) return;
  windowDisabled_ = false;
  w_.setEnabled(true);
}

void OperationGuard::finish() {
  if (!entered() || finished_) return;
  finished_ = true;
  w_.FreeProgress();
  enableWindow();
  span_.end();
}
