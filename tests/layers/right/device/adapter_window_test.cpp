#include "app/TfrmInterface.h"
#include "sim/PersonaWindow.h"
