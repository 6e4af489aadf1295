#include <gtest/gtest.h>

#include <QApplication>

// Every test binary gets one application object, so widget and event-loop
// code behaves as in the program. Tests run under QT_QPA_PLATFORM=offscreen.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
