#include <gtest/gtest.h>

#include <cstdint>

#include "device/OperationGuard.h"

namespace {

OperationFacts Idle() {
  OperationFacts f;
  f.identified = true;
  return f;
}

TEST(OperationRuleTest, EntersOnlyWhenEveryCheckedPartHolds) {
  OperationRule noDevice;
  noDevice.needsIdentified = false;
  OperationRule nested;  // the mode selector: runs inside a page build and in the demo
  nested.refusedWhileHandlerWaits = false;
  nested.refusedInDemo = false;
  OperationRule retry;  // a run repeated on its own choice is already Busy
  retry.refusedWhileBusy = false;
  OperationRule buttonOff;
  buttonOff.allowed = false;

  struct Row {
    const char* what;
    OperationRule rule;
    OperationFacts facts;
    bool enters;
  };
  const auto with = [](auto change) {
    OperationFacts f = Idle();
    change(f);
    return f;
  };
  const Row rows[] = {
      {"identified and idle", {}, Idle(), true},
      {"busy", {}, with([](auto& f) { f.busy = true; }), false},
      {"not identified", {}, with([](auto& f) { f.identified = false; }), false},
      {"not identified, none needed", noDevice, with([](auto& f) { f.identified = false; }), true},
      {"demo", {}, with([](auto& f) { f.demo = true; }), false},
      {"another handler waiting", {}, with([](auto& f) { f.handlerWaiting = true; }), false},
      {"rebuild pending", {}, with([](auto& f) { f.rebuildPending = true; }), false},
      {"nested in a page build", nested, with([](auto& f) { f.handlerWaiting = true; }), true},
      {"nested, rebuild pending", nested, with([](auto& f) { f.rebuildPending = true; }), false},
      {"nested, busy", nested, with([](auto& f) { f.busy = true; }), false},
      {"retry while busy", retry, with([](auto& f) { f.busy = true; }), true},
      {"retry, device lost", retry, with([](auto& f) { f.busy = true, f.identified = false; }), false},
      {"handler's own condition off", buttonOff, Idle(), false},
      {"unchecked, everything against it", OperationRule::Unchecked(),
       OperationFacts{true, false, true, true, true}, true},
  };
  for (const Row& r : rows) EXPECT_EQ(MayEnterOperation(r.rule, r.facts), r.enters) << r.what;
}

TEST(OperationSpanTest, HoldsBusyAndEndsItUnlessAResetTookOver) {
  // A reset clears Busy and counts the epoch up, as the window's does.
  struct State {
    bool busy = false;
    uint64_t epoch = 7;
    void reset() {
      ++epoch;
      busy = false;
    }
  };

  {  // refused: nothing is touched, also at the end
    State s;
    s.busy = true;  // another operation's
    {
      OperationSpan op(s.busy, s.epoch, {}, OperationFacts{true, true, false, false, false});
      EXPECT_FALSE(op.entered());
    }
    EXPECT_TRUE(s.busy);
  }
  {  // entered: Busy held while running, cleared at the end
    State s;
    {
      OperationSpan op(s.busy, s.epoch, {}, Idle());
      ASSERT_TRUE(op.entered());
      EXPECT_TRUE(s.busy);
      EXPECT_FALSE(op.interrupted());
    }
    EXPECT_FALSE(s.busy);
  }
  {  // a reset during a wait, then a new operation: the old end leaves its Busy
    State s;
    {
      OperationSpan op(s.busy, s.epoch, {}, Idle());
      s.reset();
      EXPECT_TRUE(op.interrupted());
      s.busy = true;  // the operation begun after the reset
    }
    EXPECT_TRUE(s.busy);
  }
  {  // ended early (before its report): a later operation's Busy outlives it
    State s;
    {
      OperationSpan op(s.busy, s.epoch, {}, Idle());
      op.end();
      EXPECT_FALSE(s.busy);
      s.busy = true;
    }
    EXPECT_TRUE(s.busy);
  }
  {  // an operation that leaves Busy to its caller, or takes it at its own step
    State s;
    OperationRule inner;
    inner.marksBusy = false;
    inner.endsBusy = false;
    {
      OperationSpan op(s.busy, s.epoch, inner, Idle());
      ASSERT_TRUE(op.entered());
      EXPECT_FALSE(s.busy);
      s.busy = true;
    }
    EXPECT_TRUE(s.busy);
  }
}

}  // namespace
