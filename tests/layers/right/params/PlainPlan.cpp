#include "PagePlan.h"
#include "device/Frames.h"
