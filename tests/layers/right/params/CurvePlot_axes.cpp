#include "app/TfrmInterface.h"
#include "params/CurvePlot.h"
