/*
 * Counts open handler scopes on the window and records the device epoch at entry, so a reset
 * during the scope is detectable and the last close posts a pending rebuild.
 */
#include "device/HandlerScope.h"

#include "app/TfrmInterface.h"

HandlerScope::HandlerScope(TfrmInterface& w) : w_(w), epoch_(w.Session.DeviceEpoch) {
  ++w_.HandlerDepth;
}

HandlerScope::~HandlerScope() {
  if (--w_.HandlerDepth == 0 && w_.RebuildPending) w_.PostPendingRebuild();
}

bool HandlerScope::interrupted() const {
  return w_.Session.DeviceEpoch != epoch_;
}
