/*
 * The scan button only clears the ChannelScan flag; nothing else happens.
 */
#include "app/TfrmInterface.h"

void TfrmInterface::btnScanClick() {
  ChannelScan = false;
}
