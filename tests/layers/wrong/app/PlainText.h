#pragma once
#include "app/IniFile.h"
#include "device/Frames.h"  // wrong way: base reaches device logic
