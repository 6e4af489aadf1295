#include "TfrmInput.h"            // wrong way: a dialog of the same folder
#include "params/ItemControls.h"  // wrong way: a listed widget class
#include "params/Profile.h"
// clang-format off
#  include <app/TfrmInterface.h>  // wrong way: spaces after the hash, angle form
// clang-format on
