#include "TfrmInput.h"              // wrong way: a dialog of the same folder
#include "params/CurvePlot_axes.h"  // wrong way: a file of a listed widget class
#include "params/ItemControls.h"    // wrong way: a listed widget class
#include "params/Profile.h"
