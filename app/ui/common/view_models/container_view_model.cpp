/*
 * Ties a QML-made object to its engine's container and runs its delayed work as coroutines on that
 * container's delay. Such a coroutine holds its own delay, guard and callbacks, so it can outlive
 * the view model and learn from the guard whether the work may still run.
 */
#include "app/ui/common/view_models/container_view_model.h"

#include "app/state/engine_container.h"
#include "app/state/platform/clock_providers.h"
#include "app/utils/async.h"

namespace vorlane {

namespace {

QCoro::Task<> runViewModelLater(std::shared_ptr<Delay> delay, Duration wait, state::WorkGuard guard,
                                std::function<void()> work, std::function<void()> gone) {
  co_await delay->wait(wait);
  if (guard.stale()) {
    if (gone) gone();
    co_return;
  }
  work();
}

}  // namespace

void ContainerViewModel::classBegin() {
  if (container_) return;
  // The field is set before attach() because overrides reach helpers that read `container_`. An
  // object already attached is not attached again.
  container_ = EngineContainer::of(this);
  if (container_) attach(*container_);
}

void ContainerViewModel::later(Duration wait, std::function<void()> work) { later(wait, guard(), std::move(work)); }

void ContainerViewModel::later(Duration wait, state::WorkGuard guard, std::function<void()> work) {
  if (!container_) return;
  launch(runViewModelLater(container_->read(delayProvider), wait, std::move(guard), std::move(work), {}),
         "view model: later");
}

void ContainerViewModel::later(Duration wait, std::function<void()> work, std::function<void()> gone) {
  if (!container_) return;
  launch(runViewModelLater(container_->read(delayProvider), wait, guard(), std::move(work), std::move(gone)),
         "view model: later");
}

}  // namespace vorlane

#include "moc_container_view_model.cpp"
