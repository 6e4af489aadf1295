#include "app/IniFile.h"
#include "params/Profile.h"
