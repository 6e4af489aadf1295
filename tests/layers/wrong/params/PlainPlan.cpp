#include "Lamp.h"  // wrong way: a widget class named in the list
#include "device/Frames.h"
#include "tools/Recorder.h"  // wrong way: params logic reaches tools logic
