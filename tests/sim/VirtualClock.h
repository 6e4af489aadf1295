#pragma once
// A clock for tests: waiting advances virtual time at once and runs the
// events scheduled on the way, so protocol waits of seconds take no time.
#include <cstdint>
#include <functional>
#include <map>

#include "app/Clock.h"

class VirtualClock : public Clock {
 public:
  uint64_t tickMs() const override { return now_; }
  void waitMs(unsigned ms) override;
  void pump() override;

  // Moves time to t (never backwards), running every event due on the way.
  void advanceTo(uint64_t t);
  // Names a scheduled event, so that whoever scheduled it can take it back.
  using Token = uint64_t;
  // Runs fn once time reaches at (or at the next pump when at has passed).
  Token schedule(uint64_t at, std::function<void()> fn);
  Token after(unsigned ms, std::function<void()> fn) { return schedule(now_ + ms, std::move(fn)); }
  // The event never runs; nothing happens when it has run already.
  void cancel(Token token);
  // Time of the earliest scheduled event; UINT64_MAX when none.
  uint64_t nextEventAt() const;
  // Also serve Qt's event queue on every pump (off by default, so a test
  // controls which window timers run).
  void setPumpQtEvents(bool on) { pumpQt_ = on; }
  uint64_t pumps() const { return pumps_; }

 private:
  void runDue();
  uint64_t now_ = 1'000'000;
  uint64_t pumps_ = 0;
  uint64_t seq_ = 0;
  bool pumpQt_ = false;
  std::multimap<std::pair<uint64_t, uint64_t>, std::function<void()>> events_;
};

// Installs a virtual clock as the program's clock for one test's lifetime.
class ScopedVirtualClock {
 public:
  ScopedVirtualClock() { setAppClock(&clock); }
  ~ScopedVirtualClock() { setAppClock(nullptr); }
  VirtualClock clock;
};
