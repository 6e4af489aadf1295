/*
 * Identity bytes for binding queries, delegated to paramdb::IdentityBytes with the decoded text
 * and the bytes as sent.
 */
#include "device/DeviceSession.h"

#include "device/ParamDatabase.h"

QByteArray DeviceSession::ControllerBytes() const {
  return paramdb::IdentityBytes(ControllerName, ControllerNameBytes);
}

QByteArray DeviceSession::HardwareBytes() const {
  return paramdb::IdentityBytes(HardwareVersion, HardwareVersionBytes);
}
