#include "SpeedCalc.h"
#include "app/Clock.h"
#include "params/Profile.h"
