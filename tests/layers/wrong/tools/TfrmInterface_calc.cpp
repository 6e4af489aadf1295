#include "app/NavList.h"
#include "app/TfrmInterface.h"
#include "device/Frames.h"
#include "tools/PlainCalc.h"
