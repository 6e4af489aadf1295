#pragma once
// SIGTERM, SIGINT and SIGHUP (logout, kill, Ctrl-C) close the main window
// the way its close box does, so teardown saves what it saves. The handler
// only writes a byte into a socket pair; the event loop reads it and emits
// received() on the main thread. After the first signal the default action
// is back, so a second one ends a program that cannot close. What the window
// does on one is CloseForSignal (app/CloseForSignal.h).
#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  // Puts the handlers that were there before back.
  ~TerminationSignals() override;
  // False when the socket pair or a handler could not be set up (logged).
  bool active() const { return notifier_ != nullptr; }

 signals:
  void received(int signal);

 private:
  void readPending();
  QSocketNotifier* notifier_ = nullptr;
};

// A file-size limit (ulimit -f) ends the process with SIGXFSZ when a write
// crosses it, leaving the save's temporary file behind. Ignored, the write
// fails with an error instead, which the save reports and cleans up after.
// Called once at the start of the program.
void IgnoreFileSizeSignal();
