#include "app/platform/program_launch.h"

#include <QFileInfo>
#include <QProcess>

#include <utility>

namespace vorlane {

namespace program_launch {
namespace {

QString check(const QString& program) {
  const QFileInfo info(program);
  if (!info.isAbsolute()) return QStringLiteral("the program is not an absolute path: ") + program;
  if (!info.isFile() || !info.isExecutable()) return QStringLiteral("no executable file at ") + program;
  return {};
}

}  // namespace
}  // namespace program_launch

ProgramLaunch::~ProgramLaunch() {
  if (!process_) return;
  // Deleting a running QProcess kills it: the child is left to run, and the object goes once it ends.
  QObject::disconnect(process_, nullptr, nullptr, nullptr);
  if (process_->state() == QProcess::NotRunning) {
    process_->deleteLater();
    return;
  }
  QProcess* orphan = process_;
  QObject::connect(orphan, &QProcess::finished, orphan, &QObject::deleteLater);
}

void ProgramLaunch::start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                          const QString& outputFile, std::function<void(const ProgramLaunchEnd&)> onEnd) {
  onEnd_ = std::make_shared<std::function<void(const ProgramLaunchEnd&)>>(std::move(onEnd));
  if (const QString bad = program_launch::check(program); !bad.isEmpty()) {
    finish({false, false, 0, bad});
    return;
  }
  process_ = new QProcess();
  process_->setProgram(program);
  process_->setArguments(arguments);
  process_->setProcessEnvironment(environment);
  // The child writes its file itself: no pipe that would break when the application quits.
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->setStandardOutputFile(outputFile, QIODevice::Append);
  process_->setStandardInputFile(QProcess::nullDevice());
  QObject::connect(process_, &QProcess::errorOccurred, process_, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) finish({false, false, 0, process_->errorString()});
  });
  QObject::connect(process_, &QProcess::finished, process_, [this](int exitCode, QProcess::ExitStatus status) {
    const bool crashed = status == QProcess::CrashExit;
    finish({true, crashed, crashed ? 128 + exitCode : exitCode, {}});
  });
  process_->start(QIODevice::ReadOnly);
}

bool ProgramLaunch::running() const { return process_ && process_->state() != QProcess::NotRunning; }

qint64 ProgramLaunch::processId() const { return process_ ? process_->processId() : 0; }

void ProgramLaunch::finish(const ProgramLaunchEnd& end) {
  // Once only; the callback may delete this launch, so it is held here.
  const std::shared_ptr<std::function<void(const ProgramLaunchEnd&)>> onEnd = std::move(onEnd_);
  if (onEnd && *onEnd) (*onEnd)(end);
}

}  // namespace vorlane
