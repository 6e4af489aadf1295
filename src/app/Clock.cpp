#include "app/Clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {
QElapsedTimer& origin() {
  static QElapsedTimer t = [] {
    QElapsedTimer e;
    e.start();
    return e;
  }();
  return t;
}
SteadyClock g_steady;
Clock* g_clock = nullptr;
}  // namespace

uint64_t SteadyClock::tickMs() const {
  return static_cast<uint64_t>(origin().elapsed());
}

void SteadyClock::waitMs(unsigned ms) {
  // Sleep inside the event loop instead of polling, so a wait costs no CPU
  // while timers, clicks and device messages are still served.
  const QDeadlineTimer deadline(static_cast<qint64>(ms), Qt::PreciseTimer);
  if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
    QThread::msleep(ms);
    return;
  }
  // The event loop's timers count whole milliseconds and fire up to one
  // late; over the 44 paced chunks of a large write that was 5 % of it. So
  // the loop sleeps until about a millisecond before the end, and the rest
  // goes in short sleeps with the events served between them. A sleep
  // wakes a timer slack and a scheduler's delay after it was due, which
  // made every wait a third of a millisecond too long: the last stretch is
  // spun instead, still serving events.
  constexpr qint64 kTailNs = 1500000;
  constexpr qint64 kSpinNs = 250000;
  for (;;) {
    const qint64 left = deadline.remainingTimeNSecs();
    if (left <= 0) return;
    if (left > kTailNs) {
      QEventLoop loop;
      QTimer timer;
      timer.setTimerType(Qt::PreciseTimer);
      timer.setSingleShot(true);
      QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
      timer.start(static_cast<int>((left - kTailNs) / 1000000 + 1));
      loop.exec(QEventLoop::AllEvents);
      continue;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const qint64 rest = deadline.remainingTimeNSecs();
    if (rest > kSpinNs)
      QThread::usleep(static_cast<unsigned long>(std::min<qint64>((rest - kSpinNs) / 1000, 200)));
  }
}

void SteadyClock::pump() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

Clock& appClock() {
  return g_clock ? *g_clock : g_steady;
}
void setAppClock(Clock* clock) {
  g_clock = clock;
}
