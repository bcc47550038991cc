#include <QGuiApplication>

#include <gtest/gtest.h>

// Every test runs inside a GUI application on the offscreen platform, so that event-loop,
// network and view code behave as in the program.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
