/*
 * Builds a container around a scripted repository and listens to one feed, either the cached or
 * the network family, counting the states it publishes. The repository, the delays and the clock
 * share one ManualTime, so a test starts a load and then advances time to let the answers arrive.
 */
#pragma once

// A feed holder over a scripted repository, on a clock that moves only when told.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/state/container.h"
#include "app/state/platform/clock_providers.h"
#include "app/utils/clock.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_feed_repository.h"

namespace vorlane::fakes {

struct FeedFixture {
  explicit FeedFixture(bool useCachedFirstPage = true)
      : time(std::make_shared<ManualTime>()),
        repo(std::make_shared<ScriptedFeedRepository>(time)),
        container({state::overrideWithValue(testFeedRepositoryProvider, repo),
                   state::overrideWithValue(delayProvider, time), state::overrideWithValue(clockProvider, time)}),
        cached(useCachedFirstPage),
        sub(cached ? container.listen(testFeedFamily("feed"), count())
                   : container.listen(testNetworkFeedFamily("feed"), count())) {}

  TestFeedNotifier& feed() {
    // Must pick the same family as the listener in the constructor, or `published` would count
    // another feed's changes.
    if (cached) return container.notifier(testFeedFamily("feed"));
    return container.notifier(testNetworkFeedFamily("feed"));
  }
  const TestFeedState& state() { return feed().state(); }
  std::function<void(const TestFeedState&, const TestFeedState&)> count() {
    // Captures `this`, so the fixture has to stay where it was built while the subscription lives.
    return [this](const TestFeedState&, const TestFeedState&) { ++published; };
  }

  std::vector<std::string> ids() {
    std::vector<std::string> out;
    // Absent records and an empty list both give an empty result; look at state() to tell them
    // apart.
    if (state().records) {
      for (const auto& r : *state().records) out.push_back(r.result.id);
    }
    return out;
  }

  // Starts a load and lets every answer due within `settle` arrive.
  QCoro::Task<std::optional<TestFeedNotifier::Rows>> load(int key, int limit = 64,
                                                          std::chrono::milliseconds settle = std::chrono::seconds(30)) {
    // The task starts running when called, so its delays are on the clock before the advance. It
    // may still be unfinished on return if `settle` is too short.
    auto task = feed().load(key, limit);
    time->advance(settle);
    return task;
  }
  void advance(std::chrono::milliseconds by) { time->advance(by); }
  // Lets the answers due within `by` arrive, then gives the task's outcome.
  template <typename T>
  T finish(QCoro::Task<T> task, std::chrono::milliseconds by) {
    // Time moves first because nothing else would move the clock while runTask waits.
    time->advance(by);
    return runTask(std::move(task));
  }

  std::shared_ptr<ManualTime> time;
  std::shared_ptr<ScriptedFeedRepository> repo;
  state::Container container;
  bool cached;
  int published = 0;
  // Declared last: `published` is ready before listening starts, and the subscription ends before
  // the container goes.
  state::Subscription sub;
};

inline std::vector<std::string> idsOf(const std::vector<FeedItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.id);
  return out;
}

// Joins pages in the order given and keeps duplicates, so a row repeated across pages shows up in
// a comparison.
inline std::vector<std::string> concat(std::vector<std::vector<FeedItem>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) {
    for (const auto& i : p) out.push_back(i.id);
  }
  return out;
}

}  // namespace vorlane::fakes
