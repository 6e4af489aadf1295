#include "params/MyThread.h"

#include <QCoreApplication>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

// One pending call from a worker to the main thread. The worker waits until
// the main thread has run it, from a queued event or from a wait loop,
// whichever comes first.
struct CallSlot {
  std::mutex mutex;
  std::condition_variable done;
  std::function<void()> pending;
  uint64_t posted = 0;
  uint64_t finished = 0;
};

CallSlot& Slot() {
  static CallSlot slot;
  return slot;
}

bool OnMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

}  // namespace

void RunOnMainThread(const std::function<void()>& fn) {
  if (OnMainThread()) {
    fn();
    return;
  }
  CallSlot& s = Slot();
  std::unique_lock<std::mutex> lock(s.mutex);
  // Only one worker exists at a time, but keep a second caller in line.
  s.done.wait(lock, [&] { return !s.pending; });
  s.pending = fn;
  const uint64_t ticket = ++s.posted;
  lock.unlock();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { ServeMainThreadCalls(); }, Qt::QueuedConnection);
  lock.lock();
  s.done.wait(lock, [&] { return s.finished >= ticket; });
}

void ServeMainThreadCalls() {
  CallSlot& s = Slot();
  std::function<void()> fn;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.pending) return;
    fn = std::move(s.pending);
    s.pending = nullptr;
  }
  fn();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.finished;
  }
  s.done.notify_all();
}

MyThread::MyThread(std::function<void()> job, bool createSuspended) : job_(std::move(job)) {
  if (!createSuspended) start();
}

MyThread::~MyThread() {
  // The owner ends the worker before freeing it; this only guards against a
  // QThread destroyed while running.
  while (isRunning() && !wait(2))
    if (OnMainThread()) ServeMainThreadCalls();
}

void MyThread::run() {
  if (job_) job_();
}
