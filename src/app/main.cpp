#include <QApplication>

#include "app/TfrmInterface.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  WindowEnv env;
  env.dataDir = QCoreApplication::applicationDirPath();
  TfrmInterface window(env);
  window.show();
  return app.exec();
}
