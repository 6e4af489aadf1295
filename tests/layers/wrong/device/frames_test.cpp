#include "device/Frames.h"

#include "app/TfrmInterface.h"  // wrong way: a plain test reaches the window
#include "sim/SimDevice.h"
