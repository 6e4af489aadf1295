#include <device/Frames.h>
#include <params/PagePlan.h>

#include <QString>

#include "app/IniFile.h"
#include "params/Profile.h"
