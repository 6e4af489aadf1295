#pragma once
// The one source of time for every wait and time-out. The program uses the
// steady clock and pumps window events while it waits; tests substitute a
// virtual clock that jumps ahead instead of sleeping.
#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary fixed point (the system tick count).
  virtual uint64_t tickMs() const = 0;
  // Waits ms milliseconds while window events keep being served.
  virtual void waitMs(unsigned ms) = 0;
  // Serves pending window events once without waiting.
  virtual void pump() = 0;
};

class SteadyClock : public Clock {
 public:
  uint64_t tickMs() const override;
  void waitMs(unsigned ms) override;
  void pump() override;
};

// The program's clock; tests may replace it with their own for a run.
Clock& appClock();
void setAppClock(Clock* clock);  // nullptr restores the steady clock
