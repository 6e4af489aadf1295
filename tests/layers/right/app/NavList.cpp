#include "app/TfrmInterface.h"
#include "tools/UpdateRules.h"
