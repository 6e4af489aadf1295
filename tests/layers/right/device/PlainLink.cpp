#include "app/IniFile.h"
#include "params/Profile.h"
#include <QString>
#include <device/Frames.h>
#include <params/PagePlan.h>
