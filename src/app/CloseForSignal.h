#pragma once
// What a termination signal does to the window: dialogs that hold it
// modally are closed (as a click on their close box would), then the
// window is asked to close; a window that is busy defers that itself.
class QWidget;

void CloseForSignal(QWidget* window);
