#pragma once
// What a termination signal does to the window: dialogs that hold it
// modally are closed (as a click on their close box would), then the
// window is asked to close; a window that is busy defers that itself. The
// window keeps the signal, so its teardown asks nothing more of the user.
#include <csignal>

class TfrmInterface;

void CloseForSignal(TfrmInterface* window, int signal = SIGTERM);
