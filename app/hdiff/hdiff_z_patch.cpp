/*
 * Runs delta creation and patching as command lines on one worker thread, so that the calling
 * coroutine waits without blocking its event loop. A call registers a completion under a fresh id
 * and queues the command; the worker queues the result back, and the matching completion resumes
 * the coroutine. The request map and counter have no lock, so calls must come from the UI thread,
 * where the answers arrive.
 */
#include "app/hdiff/hdiff_z_patch.h"

#include <QCoreApplication>
#include <QThread>
#include <QtDebug>

#include <QCoro/QCoroSignal>

#include <map>
#include <memory>
#include <vector>

#include "app/hdiff/hdiffz_bindings.h"
#include "app/hdiff/hpatchz_bindings.h"

namespace vorlane {

namespace {

struct CommandRequest {
  qint64 id;
  QStringList args;
  bool isPatch;
};

struct CommandResponse {
  qint64 id;
  int result;
};

// The completion a caller waits for.
class PendingCommand : public QObject {
  Q_OBJECT
 signals:
  void done(int result);
};

// UI side: the request counter, the pending completions and the worker thread, for the whole run.
struct WorkerLink {
  QThread thread;
  QObject* worker = nullptr;   // lives on the worker thread; commands are queued to it
  QObject* replies = nullptr;  // lives on the UI thread; answers are queued to it
  qint64 nextId = 0;
  std::map<qint64, PendingCommand*> commandRequests;
};

// Created by the first command and null again after stopWorker, which complete() checks for.
WorkerLink* theLink = nullptr;

void stopWorker() {
  if (!theLink) return;
  // The order matters: wait() lets a running command end, and that command still posts to
  // `replies`, so neither object may be deleted before the thread has stopped.
  theLink->thread.quit();
  theLink->thread.wait();
  delete theLink->worker;
  delete theLink->replies;
  delete theLink;
  theLink = nullptr;
}

WorkerLink& workerLink() {
  if (!theLink) {
    theLink = new WorkerLink;
    theLink->thread.setObjectName(QStringLiteral("delta tool"));
    theLink->worker = new QObject;
    theLink->worker->moveToThread(&theLink->thread);
    theLink->replies = new QObject;
    // Answers are delivered on the UI loop whoever made the first call.
    if (QCoreApplication::instance()) theLink->replies->moveToThread(QCoreApplication::instance()->thread());
    theLink->thread.start();
    qAddPostRoutine(stopWorker);
  }
  return *theLink;
}

void complete(const CommandResponse& response) {
  if (!theLink) return;
  const auto it = theLink->commandRequests.find(response.id);
  if (it == theLink->commandRequests.end()) {
    qCritical("delta tool: answer for unknown request %lld", static_cast<long long>(response.id));
    return;
  }
  PendingCommand* pending = it->second;
  // Erased before the signal, since a resumed caller may start another command and change the map.
  theLink->commandRequests.erase(it);
  emit pending->done(response.result);
}

}  // namespace

QCoro::Task<bool> HDiffZPatch::createDeltaAsync(QString oldPath, QString newPath, QString outPath) {
  QStringList args{QString(), QStringLiteral("-f"), QStringLiteral("-c-zstd-0"), oldPath, newPath, outPath};
  const int code = co_await _cmdAsync(std::move(args), false);
  co_return code == 0;
}

QCoro::Task<bool> HDiffZPatch::patchFileAsync(QString oldPath, QString diffPath, QString outPath) {
  QStringList args{QString(), QStringLiteral("-f"), oldPath, diffPath, outPath};
  const int code = co_await _cmdAsync(std::move(args), true);
  co_return code == 0;
}

QCoro::Task<int> HDiffZPatch::_cmdAsync(QStringList args, bool isPatch) {
  WorkerLink& w = workerLink();
  const qint64 id = w.nextId++;
  auto* pending = new PendingCommand;
  w.commandRequests[id] = pending;
  CommandRequest request{id, std::move(args), isPatch};
  // Copied out so that the worker's lambda does not touch theLink, which belongs to the UI side.
  QObject* replies = w.replies;
  QMetaObject::invokeMethod(
      w.worker,
      [request, replies] {
        const CommandResponse response{request.id, _cmd(request.args, request.isPatch)};
        QMetaObject::invokeMethod(
            replies, [response] { complete(response); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  // The answer is queued to the UI loop, so it cannot arrive before this await has connected to
  // the signal.
  const int result = co_await qCoro(pending, &PendingCommand::done);
  // The coroutine may be resumed from inside this object's own signal, so it must not be deleted
  // on the spot.
  pending->deleteLater();
  co_return result;
}

// Runs on the worker thread and blocks it, so commands run one after another. `strings` owns the
// bytes argv points to and must outlive the call.
int HDiffZPatch::_cmd(const QStringList& args, bool isPatch) {
  std::vector<QByteArray> strings;
  strings.reserve(static_cast<size_t>(args.size()));
  for (const QString& a : args) strings.push_back(a.toUtf8());
  std::vector<char*> argv;
  argv.reserve(strings.size() + 1);
  for (QByteArray& s : strings) argv.push_back(s.data());
  // Ends argv as C's main expects and is not counted in argc: a patch command has argc 5 and six
  // entries.
  argv.push_back(nullptr);
  const int argc = static_cast<int>(strings.size());
  return isPatch ? HpatchZBindings().main(argc, argv.data()) : HdiffZBindings().main(argc, argv.data());
}

}  // namespace vorlane

#include "hdiff_z_patch.moc"
