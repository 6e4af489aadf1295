#include "app/TfrmInterface.h"

void TfrmInterface::UpdateSpeedCalc() {}
void TfrmInterface::GovernorPageOpen() {}
