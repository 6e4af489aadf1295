#pragma once
// Pieces the device benchmarks share: the real clock that adds up the waits
// the program asks for, an exact hold for simulated bus time, and the
// progress dialog as the window drives it.
#include <QElapsedTimer>
#include <QEvent>
#include <QProgressBar>
#include <chrono>
#include <thread>

#include "app/Clock.h"
#include "app/TfrmProgress.h"

// The real clock, adding up the waits the program asks for and the time
// they really took.
class CountingClock : public Clock {
 public:
  uint64_t tickMs() const override { return steady_.tickMs(); }
  void waitMs(unsigned ms) override {
    waitedMs += ms;
    QElapsedTimer t;
    t.start();
    steady_.waitMs(ms);
    waitedReallyMs += static_cast<double>(t.nsecsElapsed()) / 1e6;
  }
  void pump() override { steady_.pump(); }
  uint64_t waitedMs = 0;
  double waitedReallyMs = 0;

 private:
  SteadyClock steady_;
};

// Holds until the deadline: sleeps most of the way and spins the rest, so a
// simulated delay is the delay and not a scheduler's slice more.
inline void HoldUntil(std::chrono::steady_clock::time_point deadline) {
  const auto spinFrom = deadline - std::chrono::microseconds(300);
  if (std::chrono::steady_clock::now() < spinFrom) std::this_thread::sleep_until(spinFrom);
  while (std::chrono::steady_clock::now() < deadline) {
  }
}
inline void HoldUs(int us) {
  HoldUntil(std::chrono::steady_clock::now() + std::chrono::microseconds(us));
}

// The progress dialog of a device operation, opened as the window opens it
// and advanced by the program's own ProgressDialogUi, so a benchmark pays
// for it what the program pays.
class BenchProgress : public QObject, public ProgressDialogUi {
 public:
  BenchProgress() : ProgressDialogUi(dialog_) {}
  ~BenchProgress() override { close(); }
  void open(int maximum) {
    close();
    dialog_ = new TfrmProgress(nullptr);
    dialog_->start(QString::fromUtf8("处理中，请稍候..."), maximum);
    dialog_->installEventFilter(this);
    dialog_->ProgressBar1->installEventFilter(this);
    dialog_->show();
  }
  void close() {
    delete dialog_;
    dialog_ = nullptr;
  }

  // Paint events of the dialog and its bar: shows the dialog was drawn.
  long paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }

 private:
  TfrmProgress* dialog_ = nullptr;
};
