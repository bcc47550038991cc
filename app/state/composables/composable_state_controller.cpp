/*
 * Keeps one composable per id up to date by giving the shared cached-record holder its
 * composable-specific steps, and adds the commands that change a composable on the service. A new
 * holder first registers a refetch for gaps in the event stream, then runs the base build, which
 * uses the ComposableKind functions to fetch, wrap and merge. The command members only pass task()
 * to static coroutines, so the code that runs after a suspension works from its Task copy and not
 * from the holder.
 */
#include "app/state/composables/composable_state_controller.h"

#include "app/state/common/sse_resync.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/storage/deps_folder_generation.h"
#include "app/utils/async.h"

namespace vorlane {

// KeepAlive because the queues and the fetching set belong to the whole kind: they must outlast
// any single holder, or a later one would start with empty queues.
const state::Provider<std::shared_ptr<cached::RecordWork>> composableWorkProvider(
    "composableWorkProvider",
    [](state::Ref& ref) { return std::make_shared<cached::RecordWork>("composable", ref.read(delayProvider)); },
    state::Lifetime::KeepAlive);

namespace composable_state_controller {
namespace {

// Runs detached from the resync registry, so no caller can take an exception; a failed refetch
// becomes a warning. It receives the id and the container as arguments and looks the holder up
// itself, so it carries no pointer to the holder that registered it.
QCoro::Task<> resyncFetch(state::Container* container, std::int64_t id) {
  try {
    (void)co_await container->notifier(composableStateControllerProvider(id)).fetchLatestData();
  } catch (...) {
    Logger::get(ComposableKind::kLoggerName)
        .warning("resync of c-" + std::to_string(id) + " failed: " + cached::failureText(std::current_exception()));
  }
}

}  // namespace
}  // namespace composable_state_controller

ComposableState ComposableStateController::build() {
  watchDepsFolder(ref());
  const std::shared_ptr<SseResyncRegistry> registry = ref().read(sseResyncRegistryProvider);
  const int entry = registry->add(name(id()), [id = id()](state::Container& c) {
    launch(composable_state_controller::resyncFetch(&c, id), "composable resync");
  });
  // The entry is removed with the holder, since a leftover one would refetch a composable that
  // nobody holds. The shared pointer captured here keeps the registry alive until then.
  ref().onDispose([registry, entry] { registry->remove(entry); });
  return CachedRecordController::build();
}

// The wrapper is value-initialised, so a field that is not assigned below holds its default and
// not a leftover value.
ComposableWrapper ComposableKind::wrap(const Composable& c) {
  ComposableWrapper w{};
  w.id = c.id;
  w.uid = c.uid;
  w.name = c.name;
  w.description = c.description;
  w.createdAt = c.createdAt;
  w.updatedAt = c.updatedAt;
  return w;
}

QCoro::Task<Composable> ComposableKind::fetch(state::Container& container, std::int64_t id) {
  std::shared_ptr<ComposableApiClient> api = container.read(composableApiClientProvider);
  Composable c = co_await api->getComposable(id);
  co_return c;
}

// Yields no record: the task only tells that the request went through.
QCoro::Task<> ComposableKind::requestPush(state::Container& container, std::int64_t id) {
  std::shared_ptr<ComposableApiClient> api = container.read(composableApiClientProvider);
  co_await api->getComposableWsV2(id);
}

// The view holds two pointers into `s`, so it may be used only while that state object lives.
std::optional<cached::SyncedView<Composable>> ComposableKind::synced(const ComposableState& s) {
  const auto* synced = s.as<composable_state::Synced>();
  if (!synced) return std::nullopt;
  return cached::SyncedView<Composable>{&synced->data, &synced->loadSource, synced->loadTime};
}

// For example, a holder synced from the network at 10:00 that gets a delta at 10:05 still shows
// network and 10:00; a holder without a copy shows the websocket delta source and 10:05.
ComposableState ComposableKind::withMerged(const ComposableState& current, Composable merged, Instant now) {
  if (const auto* s = current.as<composable_state::Synced>()) {
    return ComposableState::synced(std::move(merged), s->loadSource, s->loadTime);
  }
  return ComposableState::synced(std::move(merged), LoadSource::websocketDeltaUpdate(), now);
}

QCoro::Task<> ComposableStateController::renameComposable(std::string name) {
  return renameOf(task(), std::move(name));
}

QCoro::Task<> ComposableStateController::resetVersion(std::int64_t versionId) { return resetOf(task(), versionId); }

QCoro::Task<> ComposableStateController::deleteComposable() { return deleteOf(task()); }

QCoro::Task<> ComposableStateController::renameOf(Task t, std::string newName) {
  log().finer("renaming " + name(t.id));
  std::shared_ptr<ComposableApiClient> api = t.container->read(composableApiClientProvider);
  // Built outside the co_await: g++ 12 fails on a braced JSON literal inside one.
  Json body = Json::object();
  body["name"] = newName;
  Composable updated = co_await api->updateComposableV2(t.id, std::move(body));
  // The holder may have ended during the request. The rename then stands at the service, but
  // nothing is published.
  if (t.gone()) co_return;
  const Instant now = t.now();
  publish(t, [&](const ComposableState&) { return ComposableState::synced(updated, LoadSource::network(), now); });
  log().finer("done renaming " + name(t.id));
}

QCoro::Task<> ComposableStateController::resetOf(Task t, std::int64_t versionId) {
  log().finer("resetting " + name(t.id) + " to version " + std::to_string(versionId));
  std::shared_ptr<ComposableApiClient> api = t.container->read(composableApiClientProvider);
  Composable updated = co_await api->resetVersion(t.id, versionId);
  log().finer("done resetting " + name(t.id) + " to version " + std::to_string(versionId));
  if (t.gone()) co_return;
  const Instant now = t.now();
  publish(t, [&](const ComposableState&) { return ComposableState::synced(updated, LoadSource::network(), now); });
}

QCoro::Task<> ComposableStateController::deleteOf(Task t) {
  log().finer("deleting " + name(t.id));
  std::shared_ptr<ComposableApiClient> api = t.container->read(composableApiClientProvider);
  std::string failure;
  try {
    co_await api->deleteComposableV2(t.id);
  } catch (const ApiException& e) {
    failure = "failed to delete " + std::to_string(t.id) + ": " + e.toString();
  } catch (...) {
    failure = "failed to delete " + std::to_string(t.id) + ": " + cached::failureText(std::current_exception());
  }
  // Both handlers only compose the text, so the log line and the exception are produced in one
  // place. Reaching the end without a throw is the caller's sign of success.
  if (!failure.empty()) {
    log().severe(redactForLog(failure));
    throw std::runtime_error(failure);
  }
  log().finer("done deleted " + name(t.id));
}

// These definitions answer the extern template declarations in the header; without them the linker
// finds no code for the base class.
template class cached::CachedRecordController<ComposableKind>;
template struct cached::RecordTask<ComposableKind>;

const state::NotifierFamily<ComposableStateController, std::int64_t> composableStateControllerProvider(
    "composableStateControllerProvider");

}  // namespace vorlane
