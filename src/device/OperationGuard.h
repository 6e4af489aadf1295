#pragma once
// A device operation of the window: its span (OperationSpan.h) judged on
// the window's state, the handler scope that keeps a reset from rebuilding
// the pages under it, and the window, which a button's operation disables
// so that it takes no second click. The handler names its kind and sets
// nothing else. Busy is written by the span alone; the window's enabled
// state around a device operation by the guard (a reset of the device
// state, which ends every operation, enables the window too). A window's
// handler reaches both through the guard: on entry, on hold() and
// release(), and at the end.
#include <functional>
#include <optional>

#include "device/HandlerScope.h"
#include "device/OperationSpan.h"

class TfrmInterface;

class OperationGuard {
 public:
  OperationGuard(TfrmInterface& w, OperationKind kind);
  ~OperationGuard();
  OperationGuard(const OperationGuard&) = delete;
  OperationGuard& operator=(const OperationGuard&) = delete;

  // Whether an operation of the kind may start now; a refused guard
  // changed nothing and does nothing at its end.
  static bool mayEnter(const TfrmInterface& w, OperationKind kind);
  bool entered() const { return span_.entered(); }
  explicit operator bool() const { return entered(); }
  bool interrupted() const { return span_.interrupted(); }
  // For a step repeated after a wait: no reset has cancelled the operation
  // and the device it needs is still there.
  bool mayGoOn() const;

  // Takes the device (again); a kind that disables the window while it
  // holds the device disables it. False once a reset cancelled the
  // operation.
  bool hold();
  // Hands the device back while the handler goes on (to a step that takes
  // it itself).
  void release();
  // The window back on before the operation ends: a result shown in a
  // dialog owned by a disabled window would take no click.
  void enableWindow();
  // Ends the operation before the handler returns: the progress dialog it
  // left open freed, the window enabled, the device handed back. The scope
  // stays open until the guard goes, so a rebuild still waits for the
  // handler.
  void finish();

  // Runs show (a question or a result in a dialog) with the window
  // enabled, and leaves the window as it was.
  static void LendWindow(TfrmInterface& w, const std::function<void()>& show);
  // Cancels whatever device operation runs (a reset of the device state).
  static void Cancel(TfrmInterface& w);

 private:
  void disableWindow();
  TfrmInterface& w_;
  OperationSpan span_;
  std::optional<HandlerScope> scope_;
  bool windowDisabled_ = false;
  bool finished_ = false;
};
