#pragma once
// The worker that reads the device profile after an identification, so the
// main thread can go on with the connection meanwhile. It touches no widget:
// the one step that does (the page icons) runs on the main thread through
// RunOnMainThread, which the main thread serves from its event loop and from
// every wait for the worker.
#include <QString>
#include <QThread>
#include <functional>

class MyThread : public QThread {
  Q_OBJECT

 public:
  // Runs job on the worker. Starts at once unless createSuspended; start()
  // then starts it.
  MyThread(std::function<void()> job, bool createSuspended);
  ~MyThread() override;

 protected:
  void run() override;

 private:
  std::function<void()> job_;
};

// Worker side: runs fn on the main thread and returns once it has run. On
// the main thread itself fn runs at once.
void RunOnMainThread(const std::function<void()>& fn);
// Main-thread side: runs a call a worker is waiting for, if any. Waits for
// the worker call this between their pumps, so a clock that does not serve
// the window's event queue cannot deadlock the hand-over.
void ServeMainThreadCalls();
