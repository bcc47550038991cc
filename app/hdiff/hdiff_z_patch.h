#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace vorlane {

// Binary deltas between files, made and applied on one long-lived background worker so that the
// UI loop never blocks. Commands run one at a time in the order they were sent; each caller gets
// the answer to its own request. Results arrive on the thread that sent the command (the UI loop).
class HDiffZPatch {
 public:
  // True when a delta that turns oldPath into newPath was written to outPath.
  static QCoro::Task<bool> createDeltaAsync(QString oldPath, QString newPath, QString outPath);
  // True when the delta at diffPath was applied to oldPath and the result written to outPath.
  // An empty oldPath means empty old content.
  static QCoro::Task<bool> patchFileAsync(QString oldPath, QString diffPath, QString outPath);

 private:
  // Sends the argument vector (program name first) to the worker; answers its exit code.
  static QCoro::Task<int> _cmdAsync(QStringList args, bool isPatch);
  // On the worker: runs one program with the argument vector and returns its exit code.
  static int _cmd(const QStringList& args, bool isPatch);
};

}  // namespace vorlane
