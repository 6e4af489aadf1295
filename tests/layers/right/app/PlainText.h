#pragma once
#include "app/IniFile.h"
#include "app/Utils.h"
