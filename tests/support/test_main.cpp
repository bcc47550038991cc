#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every test runs inside a GUI application on the offscreen platform, so that event-loop,
// network and view code behave as in the program.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Each test program gets data, settings and cache folders of its own, unless its runner gave
  // it some: a run never sees files of an earlier run or of a program running beside it.
  QTemporaryDir home;
  if (qEnvironmentVariableIsEmpty("XDG_DATA_HOME") && home.isValid()) {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      const QString path = home.filePath(QString::fromLatin1(name).toLower());
      QDir().mkpath(path);
      qputenv(name, QFile::encodeName(path));
    }
  }
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
