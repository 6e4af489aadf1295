#pragma once
// Pieces the device benchmarks share: the real clock that adds up the waits
// the program asks for, an exact hold for simulated bus time, and the
// progress dialog as the window drives it.
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <chrono>
#include <memory>
#include <thread>

#include "app/Clock.h"
#include "app/TfrmProgress.h"
#include "device/BlockTransfer.h"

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

// The progress dialog of a device operation, opened and advanced as the
// window does it, so a benchmark pays for it what the program pays: the bar
// moved on every chunk through the dialog's own setPosition, painted when
// the link next serves events.
class BenchProgress : public QObject, public TransferUi {
 public:
  void open(int maximum) {
    dialog_ = std::make_unique<TfrmProgress>(nullptr);
    dialog_->Label1->setText(QString::fromUtf8("处理中，请稍候..."));
    dialog_->Label1->adjustSize();
    dialog_->ProgressBar1->setMaximum(maximum);
    dialog_->ProgressBar1->setValue(0);
    dialog_->installEventFilter(this);
    dialog_->ProgressBar1->installEventFilter(this);
    dialog_->show();
  }
  void close() { dialog_.reset(); }

  bool progressOpen() const override { return dialog_ != nullptr; }
  int progressValue() const override { return dialog_->ProgressBar1->value(); }
  int progressMaximum() const override { return dialog_->ProgressBar1->maximum(); }
  void setProgressValue(int value) override { dialog_->setPosition(value); }
  void raiseProgress() override {
    if (!dialog_) return;
    dialog_->show();
    dialog_->raise();
  }
  // As the window: the bar repaints itself when what it shows changes.
  void repaintProgress() override {}

  // Paint events of the dialog and its bar: shows the dialog was drawn.
  long paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }

 private:
  std::unique_ptr<TfrmProgress> dialog_;
};
