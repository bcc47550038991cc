#pragma once

// Starts a program that lives on its own (a Blender the user works in): argument vector, no
// shell, extra environment variables, standard output and error merged into one file. Its end is
// reported; it is never signalled, and it outlives the application and the launch object.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QProcess;

namespace vorlane {

struct ProgramLaunchEnd {
  bool started = false;  // false: it never ran, `failure` says why
  bool crashed = false;  // ended by a signal; `exitCode` is then 128 + the signal, as shells tell it
  int exitCode = 0;
  QString failure;
};

class ProgramLaunch {
 public:
  ProgramLaunch() = default;
  ~ProgramLaunch();
  ProgramLaunch(const ProgramLaunch&) = delete;
  ProgramLaunch& operator=(const ProgramLaunch&) = delete;

  // Starts `program` (an absolute path to an executable file) with output appended to
  // `outputFile`. `onEnd` runs once on the loop: at the exit, or when it could not start (maybe
  // before this returns).
  void start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
             const QString& outputFile, std::function<void(const ProgramLaunchEnd&)> onEnd);
  bool running() const;
  qint64 processId() const;

 private:
  void finish(const ProgramLaunchEnd& end);

  QProcess* process_ = nullptr;
  std::shared_ptr<std::function<void(const ProgramLaunchEnd&)>> onEnd_;
};

}  // namespace vorlane
