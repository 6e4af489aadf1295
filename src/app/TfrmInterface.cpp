#include "app/TfrmInterface.h"

#include "app/IniFile.h"

TfrmInterface* frmInterface = nullptr;

TfrmInterface::TfrmInterface(const WindowEnv& env, QWidget* parent) : QMainWindow(parent), Env(env) {
  frmInterface = this;
}

TfrmInterface::~TfrmInterface() {
  if (frmInterface == this) frmInterface = nullptr;
}
