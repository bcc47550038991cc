/*
 * Defers work past a window's next frame by posting it to the event loop of the thread `context`
 * lives in. The bounded form arms two triggers, the frame signal and a delay, over one shared
 * function, which the first to arrive takes.
 */
#include "app/ui/common/view_models/after_frame.h"

#include <QPointer>
#include <QQuickWindow>

#include <utility>

#include "app/utils/async.h"

namespace vorlane {

namespace after_frame {
namespace {

QCoro::Task<> runAfter(std::shared_ptr<Delay> delay, Duration bound, QPointer<QObject> context,
                       std::function<void()> work) {
  co_await delay->wait(bound);
  // Unlike a connection, the delay does not end with `context`, so its life is checked after the
  // wait.
  if (context) work();
}

}  // namespace
}  // namespace after_frame

void onLaterTurn(QObject* context, std::function<void()> work) {
  QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

void afterNextFrame(QQuickWindow* window, QObject* context, std::function<void()> work) {
  if (!window) {
    onLaterTurn(context, std::move(work));
    return;
  }
  QObject::connect(window, &QQuickWindow::frameSwapped, context, std::move(work),
                   static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

void afterNextFrame(QQuickWindow* window, QObject* context, std::function<void()> work, std::shared_ptr<Delay> delay,
                    Duration bound) {
  // Whichever comes first takes the work.
  auto pending = std::make_shared<std::function<void()>>(std::move(work));
  // Moving the function out before calling it leaves null behind, so the later trigger finds
  // nothing to run.
  auto once = [pending] {
    if (std::function<void()> run = std::exchange(*pending, nullptr)) run();
  };
  afterNextFrame(window, context, once);
  launch(after_frame::runAfter(std::move(delay), bound, QPointer<QObject>(context), once), "after the next frame");
}

}  // namespace vorlane
