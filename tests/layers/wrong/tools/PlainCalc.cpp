#include "TfrmInput.h"            // wrong way: a dialog of the same folder
#include "params/ItemControls.h"  // wrong way: a listed widget class
#include "params/Profile.h"
