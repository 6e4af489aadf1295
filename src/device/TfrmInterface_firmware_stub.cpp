/*
 * Defines a FillFirmwareList that does nothing, so the firmware page stays unfilled.
 */
#include "app/TfrmInterface.h"

void TfrmInterface::FillFirmwareList() {}
