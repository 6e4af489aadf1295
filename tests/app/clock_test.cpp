// The real clock's wait: never shorter than asked, and the window's events
// are served while it lasts, in its last millisecond too.
#include "app/Clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

TEST(SteadyClock, WaitsItsTimeAndServesEvents) {
  SteadyClock clock;
  for (unsigned ms : {0u, 1u, 2u, 7u, 20u}) {
    SCOPED_TRACE(ms);
    int served = 0;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&served] { ++served; }, Qt::QueuedConnection);
    QElapsedTimer t;
    t.start();
    clock.waitMs(ms);
    EXPECT_GE(t.nsecsElapsed(), static_cast<qint64>(ms) * 1000000);
    if (ms > 0) {
      EXPECT_EQ(served, 1);
    }
    QCoreApplication::processEvents();
  }
}
