#pragma once

// Runs a helper program to its end and hands back its standard output: started directly with an
// argument vector (never through a shell), with the application's environment.

#include <QString>
#include <QStringList>

#include <chrono>
#include <stdexcept>
#include <string>

#include <QCoro/QCoroTask>

namespace vorlane {

// How a run competes for the processor. A probe at start-up that nobody waits on runs in the
// background: ten steps nicer than the application, so that on a busy machine the window's own
// work comes first; it still runs, only later.
enum class RunPriority { Normal, Background };

// A run that could not start, outlived its time limit, was ended by a signal or exited non-zero.
class ProgramRunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole standard output as UTF-8 text, trailing line breaks removed. A child still running
// at `timeout` is killed and reaped before the run fails; standard error is discarded.
QCoro::Task<QString> runProgramForOutput(QString program, QStringList arguments, std::chrono::milliseconds timeout,
                                         RunPriority priority = RunPriority::Normal);

}  // namespace vorlane
