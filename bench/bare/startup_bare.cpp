// The reference for the start-up benchmark: the least a Qt program does to
// put a main window on the screen. It links Qt Widgets only, so its start
// is what any Qt program pays; the bench runs it as it runs the program.
#include <QApplication>
#include <QMainWindow>
#include <cstdio>
#include <ctime>

#include "startup_report.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return StartupReport::Run([] {
    auto w = std::make_unique<QMainWindow>();
    w->resize(762, 662);
    return std::unique_ptr<QWidget>(std::move(w));
  });
}
