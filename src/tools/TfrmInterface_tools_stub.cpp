#include "app/TfrmInterface.h"

void TfrmInterface::Print1Click() {}
void TfrmInterface::UpdateSpeedCalc() {}
void TfrmInterface::GovernorPageOpen() {}
