/*
 * Judges each operation kind against a fixed rule table and keeps the shared Busy flag and reset
 * counter by reference. A span decides at construction whether it entered. After a Cancel, hold
 * takes nothing and release leaves Busy set, so an old span never clears the Busy of an operation
 * begun later.
 */
#include "device/OperationSpan.h"

#include "device/DeviceSession.h"

namespace {

using N = OperationNesting;
using H = OperationHold;
using W = OperationWindow;

// One row per kind, in the order of OperationKind.
constexpr OperationRule kRules[] = {
    /* Poll        */ {false, N::Alone, H::WhenAsked, W::DisabledWhileHeld},
    /* Button      */ {true, N::Alone, H::WholeSpan, W::Disabled},
    /* ModeRead    */ {true, N::InPageBuild, H::WholeSpan, W::Untouched},
    /* Adapter     */ {false, N::InAnyWait, H::WholeSpan, W::Disabled},
    /* ChannelStep */ {true, N::InAnyWait, H::LeftToCaller, W::Untouched},
    /* Scan        */ {false, N::Alone, H::AcrossTicks, W::Untouched},
};
// The table must have one row per kind; this holds only while Scan stays the last enumerator.
static_assert(sizeof kRules / sizeof kRules[0] == static_cast<size_t>(OperationKind::Scan) + 1);

}  // namespace

const OperationRule& RuleOf(OperationKind kind) {
  return kRules[static_cast<size_t>(kind)];
}

bool MayEnterOperation(OperationKind kind, const OperationFacts& facts) {
  const OperationRule& rule = RuleOf(kind);
  if (facts.busy) return false;
  if (rule.needsDevice && (!facts.identified || facts.demo)) return false;
  switch (rule.nesting) {
    case N::Alone:
      return !facts.handlerWaiting && !facts.rebuildPending;
    case N::InPageBuild:
      return !facts.rebuildPending;
    case N::InAnyWait:
      return true;
  }
  // Reached only by a value outside the enumeration, which is refused.
  return false;
}

OperationFacts SessionFacts(const DeviceSession& session) {
  OperationFacts f;
  f.busy = session.Busy;
  f.identified = session.DeviceIdentified;
  return f;
}

OperationSpan::OperationSpan(bool& busy, const uint64_t& epoch, OperationKind kind,
                             const OperationFacts& facts)
    : busy_(busy), epoch_(epoch), startEpoch_(epoch), kind_(kind), entered_(MayEnterOperation(kind, facts)) {
  // Poll, the only WhenAsked kind, enters without taking Busy.
  if (entered_ && rule().hold != H::WhenAsked) hold();
}

OperationSpan::OperationSpan(DeviceSession& session, OperationKind kind, const OperationFacts& facts)
    : OperationSpan(session.Busy, session.DeviceEpoch, kind, facts) {}

bool OperationSpan::hold() {
  if (!entered_ || ended_ || interrupted()) return false;
  busy_ = true;
  holding_ = true;
  return true;
}

void OperationSpan::release() {
  if (!holding_) return;
  holding_ = false;
  // After a reset, Busy may belong to an operation begun since then, so an interrupted span leaves
  // it set.
  if (!interrupted()) busy_ = false;
}

void OperationSpan::end() {
  if (!entered_ || ended_) return;
  ended_ = true;
  // A ChannelStep ends with Busy still set for the handler that called it.
  if (rule().hold == H::LeftToCaller) {
    holding_ = false;
    return;
  }
  release();
}

void OperationSpan::Cancel(bool& busy, uint64_t& epoch) {
  ++epoch;
  busy = false;
}

void OperationSpan::Cancel(DeviceSession& session) {
  Cancel(session.Busy, session.DeviceEpoch);
}
