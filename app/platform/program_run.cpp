#include "app/platform/program_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sys/resource.h>

#include "app/utils/qt_awaits.h"

namespace vorlane {

namespace program_run {
namespace {

std::string nameOf(const QString& program) { return program.toStdString(); }

}  // namespace
}  // namespace program_run

QCoro::Task<QString> runProgramForOutput(QString program, QStringList arguments, std::chrono::milliseconds timeout,
                                         RunPriority priority) {
  // A program that cannot be run fails at once: the start signal a wait expects would never come.
  const QString resolved = QDir::isAbsolutePath(program) ? program : QStandardPaths::findExecutable(program);
  if (resolved.isEmpty() || !QFileInfo(resolved).isFile() || !QFileInfo(resolved).isExecutable()) {
    throw ProgramRunError("could not start " + program_run::nameOf(program) + ": no executable file there");
  }
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setProcessChannelMode(QProcess::SeparateChannels);
  // Nobody reads it: a full pipe would stall the child.
  process.setStandardErrorFile(QProcess::nullDevice());
  process.setStandardInputFile(QProcess::nullDevice());
  if (priority == RunPriority::Background) {
    // In the child, before it becomes the program (the kernel keeps the value at 19 at most).
    process.setChildProcessModifier([] { ::setpriority(PRIO_PROCESS, 0, ::getpriority(PRIO_PROCESS, 0) + 10); });
  }
  // A run still going when the application quits is ended with it: its frame never resumes.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QObject::connect(app, &QCoreApplication::aboutToQuit, &process, [&process] {
      process.kill();
      process.waitForFinished(2000);
    });
  }
  process.start(QIODevice::ReadOnly);
  const bool started = process.state() != QProcess::NotRunning && co_await processStarted(process, timeout);
  if (!started) {
    const QString reason = process.errorString();
    process.kill();
    throw ProgramRunError("could not start " + program_run::nameOf(program) + ": " + reason.toStdString());
  }
  const bool finished = co_await processFinished(process, timeout);
  if (!finished) {
    process.kill();
    process.waitForFinished(5000);
    throw ProgramRunError(program_run::nameOf(program) + " did not end within " +
                          std::to_string(timeout.count() / 1000) + " s and was stopped");
  }
  QString output = QString::fromUtf8(process.readAllStandardOutput());
  while (output.endsWith(QLatin1Char('\n')) || output.endsWith(QLatin1Char('\r'))) output.chop(1);
  if (process.exitStatus() != QProcess::NormalExit) {
    throw ProgramRunError(program_run::nameOf(program) + " ended abnormally\n" + output.toStdString());
  }
  if (process.exitCode() != 0) {
    throw ProgramRunError(program_run::nameOf(program) + " exited with code " + std::to_string(process.exitCode()) +
                          "\n" + output.toStdString());
  }
  co_return output;
}

}  // namespace vorlane
