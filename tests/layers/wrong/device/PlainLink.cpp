#include <tools/UpdateRules.h>  // wrong way: the angle form reaches tools logic all the same

#include <QString>

#include "app/IniFile.h"
#include "app/TfrmInterface.h"  // wrong way: device logic reaches the window
#include "params/Profile.h"
