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
  QDeadlineTimer deadline(static_cast<qint64>(ms));
  if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
    QThread::msleep(ms);
    return;
  }
  while (!deadline.hasExpired()) {
    QEventLoop loop;
    QTimer timer;
    // A coarse timer may fire up to 5 % late: 25 ms on the write's 500 ms.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    loop.exec(QEventLoop::AllEvents);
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
