#include "app/TfrmInterface.h"

void TfrmInterface::Export1Click() {}
void TfrmInterface::Import1Click() {}
void TfrmInterface::Print1Click() {}
void TfrmInterface::UpdateSpeedCalc() {}
void TfrmInterface::GovernorPageOpen() {}
