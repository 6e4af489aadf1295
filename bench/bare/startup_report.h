#pragma once
// What a started program reports to the start-up benchmark, shared by the
// program's window and the references: the time from the start of main to
// the window's first paint; the time to construct, show and first paint the
// window; the monotonic clock at that paint, so the bench can tell the time
// since it launched the process; and the memory the window added. One line:
// "[<step ms>] <ms since main> <ms> <monotonic ns> <bytes>".
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace StartupReport {

inline double ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

inline long long MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Notes the first paint event of w or of one of its children.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QWidget* w) : w_(w) { qApp->installEventFilter(this); }
  ~FirstPaint() override { qApp->removeEventFilter(this); }
  bool painted = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(o);
      if (widget == w_ || w_->isAncestorOf(widget)) painted = true;
    }
    return false;
  }

 private:
  QWidget* w_;
};

// mainStartNs: MonotonicNs() taken first thing in main. A stepMs of 0 or
// more (a step of the start the caller timed) follows as a fifth figure.
inline int Run(long long mainStartNs, const std::function<std::unique_ptr<QWidget>()>& make,
               double stepMs = -1) {
  const double before = ResidentBytes();
  QElapsedTimer t;
  t.start();
  std::unique_ptr<QWidget> w = make();
  int result = 1;
  {
    FirstPaint paint(w.get());
    w->show();
    while (!paint.painted && t.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    const long long now = MonotonicNs();
    if (stepMs >= 0) std::printf("%.3f ", stepMs);
    std::printf("%.3f %.3f %lld %.0f\n", static_cast<double>(now - mainStartNs) / 1e6, t.nsecsElapsed() / 1e6,
                now, ResidentBytes() - before);
    std::fflush(stdout);
    result = paint.painted ? 0 : 1;
  }
  w.reset();
  return result;
}

}  // namespace StartupReport
