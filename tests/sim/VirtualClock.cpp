/*
 * Keeps virtual time and callbacks keyed by due time and a sequence number, so due events run in
 * time order and, at equal times, in the order they were scheduled. Advancing runs each due event
 * with the clock at that event's time, then pumps.
 */
#include "sim/VirtualClock.h"

#include <QCoreApplication>
#include <limits>

void VirtualClock::waitMs(unsigned ms) {
  advanceTo(now_ + ms);
}

void VirtualClock::pump() {
  ++pumps_;
  runDue();
  if (pumpQt_ && QCoreApplication::instance()) QCoreApplication::processEvents();
}

void VirtualClock::advanceTo(uint64_t t) {
  while (!events_.empty() && events_.begin()->first.first <= t) {
    auto it = events_.begin();
    // Callbacks that call after() measure from their own event time; time never moves back.
    if (it->first.first > now_) now_ = it->first.first;
    auto fn = std::move(it->second);
    // The event is erased before it runs, so fn may schedule or cancel freely.
    events_.erase(it);
    fn();
  }
  if (t > now_) now_ = t;
  pump();
}

VirtualClock::Token VirtualClock::schedule(uint64_t at, std::function<void()> fn) {
  const Token token = seq_++;
  events_.emplace(std::make_pair(at, token), std::move(fn));
  return token;
}

void VirtualClock::cancel(Token token) {
  // A linear scan, because the map is ordered by time, not token.
  for (auto it = events_.begin(); it != events_.end(); ++it)
    if (it->first.second == token) {
      events_.erase(it);
      return;
    }
}

uint64_t VirtualClock::nextEventAt() const {
  return events_.empty() ? std::numeric_limits<uint64_t>::max() : events_.begin()->first.first;
}

void VirtualClock::runDue() {
  while (!events_.empty() && events_.begin()->first.first <= now_) {
    auto it = events_.begin();
    auto fn = std::move(it->second);
    events_.erase(it);
    fn();
  }
}
