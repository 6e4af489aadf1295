#include "app/TfrmInterface.h"

void TfrmInterface::SelectDatabase() {}
