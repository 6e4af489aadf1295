#include "app/IniFile.h"
#include "app/TfrmInterface.h"  // wrong way: device logic reaches the window
#include "params/Profile.h"
