/*
 * Keeps the queues and the fetch bookkeeping that one record kind shares, and formats values for
 * its log lines. A queued fetch calls startFetch before it enters a queue and endFetch when its
 * task ends, however it ends. Between the two, refuseFetch may park a retry for the id, which
 * endFetch runs.
 */
#include "app/state/common/cached_record.h"

namespace vorlane::cached {

// Updates run one at a time, so each partial update merges into the copy the one before it stored.
RecordWork::RecordWork(const std::string& kind, const std::shared_ptr<Delay>& delay, bool withPushQueue)
    : load(kind + " load queue", 1, WorkQueue::Order::arrival, std::chrono::milliseconds(25), delay),
      fetch(kind + " fetch queue", 1, WorkQueue::Order::newestFirst, std::chrono::milliseconds(50), delay),
      fetchWs(withPushQueue ? std::make_unique<WorkQueue>(kind + " fetch ws queue", 4, WorkQueue::Order::arrival,
                                                          std::chrono::milliseconds(20), delay)
                            : nullptr),
      update(kind + " update queue", 1, WorkQueue::Order::arrival, std::nullopt, delay) {}

void RecordWork::startFetch(std::int64_t id, std::weak_ptr<void> holder) {
  fetching.insert(id);
  fetchingFor_[id] = std::move(holder);
}

void RecordWork::refuseFetch(std::int64_t id, const std::weak_ptr<void>& holder, std::function<void()> fetchAgain) {
  const auto running = fetchingFor_.find(id);
  if (running == fetchingFor_.end()) return;  // a direct fetch: no queued one to wait for
  // Neither token ordered before the other means one shared owner; an expired token counts as
  // another instance.
  const bool same =
      !running->second.expired() && !running->second.owner_before(holder) && !holder.owner_before(running->second);
  // A later refusal replaces the parked retry, so one end of a fetch starts at most one more.
  if (!same) fetchAgain_[id] = std::move(fetchAgain);
}

void RecordWork::endFetch(std::int64_t id) {
  fetching.erase(id);
  fetchingFor_.erase(id);
  const auto again = fetchAgain_.find(id);
  if (again == fetchAgain_.end()) return;
  // The id must be free and the entry gone before the call: the retry goes through queueFetch,
  // which refuses an id still being fetched and may register it again.
  std::function<void()> fetch = std::move(again->second);
  fetchAgain_.erase(again);
  fetch();
}

std::string behaviourKind(const LoadBehaviour& behaviour) {
  return behaviour.match(
      [](const LoadBehaviourWebsockets&) { return std::string("websockets"); },
      [](const LoadBehaviourNetworkFirstWebsocketEager&) { return std::string("networkFirstWebsocketEager"); },
      [](const LoadBehaviourCacheFirstNetworkFallback&) { return std::string("cacheFirstNetworkFallback"); });
}

std::string msSince(std::chrono::steady_clock::time_point since) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
  return std::to_string(static_cast<long long>(ms.count()));
}

std::string wholeSeconds(Duration d) {
  return std::to_string(static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(d).count()));
}

// A null pointer, or an exception not derived from std::exception, gives the fixed text.
std::string failureText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return redactForLog(e.what());
  } catch (...) {
  }
  return "unknown failure";
}

}  // namespace vorlane::cached
