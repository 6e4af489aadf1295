#include "SpeedCalc.h"
#include "app/Clock.h"
#include "params/Profile.h"
#include <QtCore/QByteArray>
#include <app/Utils.h>
// #include <app/TfrmInterface.h> in a comment is no include
