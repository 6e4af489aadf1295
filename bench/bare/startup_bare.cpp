// A figure the start-up benchmark shows for information: the least a Qt
// program does to put a main window on the screen. It links Qt Widgets only
// and draws no text, so it never loads a font; the goal is measured against
// a window that does (the bench's own reference mode).
#include <QApplication>
#include <QMainWindow>
#include <cstdio>
#include <ctime>

#include "startup_report.h"

int main(int argc, char** argv) {
  const long long mainStart = StartupReport::MonotonicNs();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return StartupReport::Run(mainStart, [] {
    auto w = std::make_unique<QMainWindow>();
    w->resize(762, 662);
    return std::unique_ptr<QWidget>(std::move(w));
  });
}
