#include <gtest/gtest.h>

#include <cstdint>

#include "device/OperationSpan.h"

namespace {

OperationFacts Idle() {
  OperationFacts f;
  f.identified = true;
  return f;
}

// Each kind's row, property by property: a row moved to another kind, or a
// property changed, is named here.
TEST(OperationRuleTest, EachKindHasItsOwnRow) {
  using K = OperationKind;
  using N = OperationNesting;
  using H = OperationHold;
  using W = OperationWindow;
  struct Row {
    const char* what;
    OperationKind kind;
    OperationRule rule;
  };
  const Row rows[] = {
      {"poll", K::Poll, {false, N::Alone, H::WhenAsked, W::DisabledWhileHeld}},
      {"button", K::Button, {true, N::Alone, H::WholeSpan, W::Disabled}},
      {"mode read", K::ModeRead, {true, N::InPageBuild, H::WholeSpan, W::Untouched}},
      {"adapter", K::Adapter, {false, N::InAnyWait, H::WholeSpan, W::Disabled}},
      {"channel step", K::ChannelStep, {true, N::InAnyWait, H::LeftToCaller, W::Untouched}},
      {"scan", K::Scan, {false, N::Alone, H::AcrossTicks, W::Untouched}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const OperationRule& rule = RuleOf(r.kind);
    EXPECT_EQ(rule.needsDevice, r.rule.needsDevice);
    EXPECT_EQ(rule.nesting, r.rule.nesting);
    EXPECT_EQ(rule.hold, r.rule.hold);
    EXPECT_EQ(rule.window, r.rule.window);
  }
}

TEST(OperationRuleTest, EntersOnlyWhenItsKindsRuleHolds) {
  using K = OperationKind;
  struct Row {
    const char* what;
    OperationKind kind;
    OperationFacts facts;
    bool enters;
  };
  const auto with = [](auto change) {
    OperationFacts f = Idle();
    change(f);
    return f;
  };
  const Row rows[] = {
      {"identified and idle", K::Button, Idle(), true},
      {"busy", K::Button, with([](auto& f) { f.busy = true; }), false},
      {"not identified", K::Button, with([](auto& f) { f.identified = false; }), false},
      {"demo", K::Button, with([](auto& f) { f.demo = true; }), false},
      {"another handler waiting", K::Button, with([](auto& f) { f.handlerWaiting = true; }), false},
      {"rebuild pending", K::Button, with([](auto& f) { f.rebuildPending = true; }), false},
      {"poll, not identified", K::Poll, with([](auto& f) { f.identified = false; }), true},
      {"poll, busy", K::Poll, with([](auto& f) { f.busy = true; }), false},
      {"poll, another handler waiting", K::Poll, with([](auto& f) { f.handlerWaiting = true; }), false},
      {"mode read nested in a page build", K::ModeRead, with([](auto& f) { f.handlerWaiting = true; }), true},
      {"mode read, rebuild pending", K::ModeRead, with([](auto& f) { f.rebuildPending = true; }), false},
      {"mode read, busy", K::ModeRead, with([](auto& f) { f.busy = true; }), false},
      {"mode read, not identified", K::ModeRead, with([](auto& f) { f.identified = false; }), false},
      {"channel step inside the multi-channel upgrade", K::ChannelStep,
       with([](auto& f) { f.handlerWaiting = true; }), true},
      {"channel step, busy", K::ChannelStep, with([](auto& f) { f.busy = true; }), false},
      {"channel step, device lost", K::ChannelStep, with([](auto& f) { f.identified = false; }), false},
      {"adapter work, everything but Busy against it", K::Adapter,
       OperationFacts{false, false, true, true, true}, true},
      {"adapter work, busy", K::Adapter, with([](auto& f) { f.busy = true; }), false},
      {"scan, nothing identified", K::Scan, with([](auto& f) { f.identified = false; }), true},
      {"scan in the demo", K::Scan, with([](auto& f) { f.demo = true; }), true},
      {"scan inside a waiting handler (a keep-alive poll)", K::Scan,
       with([](auto& f) { f.handlerWaiting = true; }), false},
      {"scan inside an operation that holds the device", K::Scan, with([](auto& f) { f.busy = true; }),
       false},
  };
  for (const Row& r : rows) EXPECT_EQ(MayEnterOperation(r.kind, r.facts), r.enters) << r.what;
}

TEST(OperationSpanTest, HoldsBusyAndEndsItUnlessAResetTookOver) {
  // A reset clears Busy and counts the epoch up, as the window's does.
  struct State {
    bool busy = false;
    uint64_t epoch = 7;
    void reset() { OperationSpan::Cancel(busy, epoch); }
  };

  {  // a reset: Busy cleared and counted
    State s;
    s.busy = true;
    s.reset();
    EXPECT_FALSE(s.busy);
    EXPECT_EQ(s.epoch, 8u);
  }
  {  // refused: nothing is touched, also at the end
    State s;
    s.busy = true;  // another operation's
    {
      OperationSpan op(s.busy, s.epoch, OperationKind::Button,
                       OperationFacts{true, true, false, false, false});
      EXPECT_FALSE(op.entered());
      EXPECT_FALSE(op.hold());
      op.release();
    }
    EXPECT_TRUE(s.busy);
  }
  {  // entered: Busy held while running, cleared at the end
    State s;
    {
      OperationSpan op(s.busy, s.epoch, OperationKind::Button, Idle());
      ASSERT_TRUE(op.entered());
      EXPECT_TRUE(s.busy);
      EXPECT_FALSE(op.interrupted());
    }
    EXPECT_FALSE(s.busy);
  }
  {  // a reset during a wait, then a new operation: the old end leaves its Busy
    State s;
    {
      OperationSpan op(s.busy, s.epoch, OperationKind::Button, Idle());
      s.reset();
      EXPECT_TRUE(op.interrupted());
      s.busy = true;  // the operation begun after the reset
    }
    EXPECT_TRUE(s.busy);
  }
  {  // ended early (before its report): a later operation's Busy outlives it
    State s;
    {
      OperationSpan op(s.busy, s.epoch, OperationKind::Button, Idle());
      op.end();
      EXPECT_FALSE(s.busy);
      s.busy = true;
    }
    EXPECT_TRUE(s.busy);
  }
}

TEST(OperationSpanTest, HoldsOnlyWhatItTook) {
  struct State {
    bool busy = false;
    uint64_t epoch = 7;
  };
  {  // the keep-alive poll takes nothing and ends nothing it did not take
    State s;
    {
      OperationSpan poll(s.busy, s.epoch, OperationKind::Poll, Idle());
      ASSERT_TRUE(poll.entered());
      EXPECT_FALSE(s.busy);
      s.busy = true;  // whatever took the device meanwhile
    }
    EXPECT_TRUE(s.busy);
  }
  {  // the poll's identification holds the device to the poll's end
    State s;
    {
      OperationSpan poll(s.busy, s.epoch, OperationKind::Poll, Idle());
      ASSERT_TRUE(poll.hold());
      EXPECT_TRUE(s.busy);
    }
    EXPECT_FALSE(s.busy);
  }
  {  // the multi-channel upgrade hands the device to a channel's step and
     // takes it back; the step leaves it with its caller
    State s;
    OperationFacts facts = Idle();
    facts.identified = false;
    {
      OperationSpan upgrade(s.busy, s.epoch, OperationKind::Adapter, facts);
      ASSERT_TRUE(upgrade.entered());
      EXPECT_TRUE(s.busy);
      upgrade.release();
      EXPECT_FALSE(s.busy);
      {
        facts.identified = true;
        facts.handlerWaiting = true;
        OperationSpan step(s.busy, s.epoch, OperationKind::ChannelStep, facts);
        ASSERT_TRUE(step.entered());
        EXPECT_TRUE(s.busy);
      }
      EXPECT_TRUE(s.busy) << "the step leaves the device with its caller";
      EXPECT_TRUE(upgrade.hold());
    }
    EXPECT_FALSE(s.busy);
  }
  {  // a step that failed hands the device back itself
    State s;
    {
      OperationSpan step(s.busy, s.epoch, OperationKind::ChannelStep, Idle());
      step.release();
      EXPECT_FALSE(s.busy);
    }
    EXPECT_FALSE(s.busy);
  }
  {  // what a reset ended stays ended: no hold after it, no Busy taken
    State s;
    {
      OperationSpan upgrade(s.busy, s.epoch, OperationKind::Adapter, Idle());
      upgrade.release();
      OperationSpan::Cancel(s.busy, s.epoch);
      EXPECT_FALSE(upgrade.hold());
      EXPECT_FALSE(s.busy);
      s.busy = true;  // the operation begun after the reset
    }
    EXPECT_TRUE(s.busy);
  }
}

}  // namespace
