#include <app/Utils.h>

#include <QtCore/QByteArray>

#include "SpeedCalc.h"
#include "app/Clock.h"
#include "params/Profile.h"
// #include <app/TfrmInterface.h> in a comment is no include
