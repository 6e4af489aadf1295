#include "app/Clock.h"
#include "sim/ScriptedPrompts.h"  // wrong way: the simulated device reaches a window helper
