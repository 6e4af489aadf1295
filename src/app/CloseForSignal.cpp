#include "app/CloseForSignal.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "app/TfrmInterface.h"

void CloseForSignal(TfrmInterface* window, int signal) {
  QPointer<QWidget> guard(window);
  if (window && !window->ClosingSignal) window->ClosingSignal = signal;
  // A modal dialog's own loop keeps the window's handler on the stack;
  // closing the dialog lets that handler return. Bounded: a dialog that
  // refuses to close is left to the deferred close.
  for (int round = 0; round < 16; ++round) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == window) break;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    if (QApplication::activeModalWidget() == modal && modal->isVisible()) break;
  }
  if (guard) guard->close();
}
