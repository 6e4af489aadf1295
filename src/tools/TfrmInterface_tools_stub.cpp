/*
 * Defines Print1Click with an empty body, so calling it does nothing.
 */
#include "app/TfrmInterface.h"

void TfrmInterface::Print1Click() {}
