#pragma once
// Every device wait pumps events, so a reset of the device state (the
// adapter pulled, a read fault, another device kind, the link or the
// language switched) can run inside any handler that waits. A handler that
// waits holds a HandlerScope for its whole span:
//  - while any scope is open, a rebuild of the parameter pages is only
//    marked; the last scope to close posts it, so no widget whose handler is
//    on the stack is deleted under it;
//  - after each wait the handler asks interrupted() and, when the device
//    state was reset meanwhile, gives up instead of going on with a device
//    and widgets that are no longer the ones it started with.
// A handler that talks to the device holds its scope through an
// OperationGuard (OperationGuard.h); the rest (file dialogs, editors) hold
// one of their own.
#include <cstdint>

class TfrmInterface;

class HandlerScope {
 public:
  explicit HandlerScope(TfrmInterface& w);
  ~HandlerScope();
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

  // The device state was reset since this handler began.
  bool interrupted() const;

 private:
  TfrmInterface& w_;
  uint64_t epoch_;
};
