#include "app/state/takes/take_reader.h"

#include <optional>
#include <string>
#include <utility>

#include "app/state/takes/take_state_controller.h"
#include "app/utils/json.h"

namespace vorlane {

namespace {

// The take holder's answer: its shown record, else the cached copy, else the service's.
QCoro::Task<Take> readTakeThroughHolder(state::Container& container, std::int64_t takeId) {
  Take take = co_await container.notifier(takeStateControllerProvider(takeId)).getData();
  co_return take;
}

}  // namespace

const state::Provider<TakeReader> takeReaderProvider(
    "takeReaderProvider", [](state::Ref&) -> TakeReader { return readTakeThroughHolder; }, state::Lifetime::KeepAlive);

QCoro::Task<std::vector<CachedTakeRead>> readHeldTakes(state::Container& container,
                                                       const std::vector<TakeWrapper>& cached) {
  // Which takes have a holder is settled first: one made by a reader below is no reason to read
  // through it.
  std::vector<std::size_t> held;
  for (std::size_t i = 0; i < cached.size(); ++i) {
    if (container.exists(takeStateControllerProvider(cached[i].id))) held.push_back(i);
  }
  std::vector<CachedTakeRead> out(cached.size());
  if (held.empty()) co_return out;
  // All started at once, each awaited in turn.
  const TakeReader reader = container.read(takeReaderProvider);
  std::vector<QCoro::Task<Take>> reads;
  reads.reserve(held.size());
  for (std::size_t i : held) reads.push_back(reader(container, cached[i].id));
  for (std::size_t k = 0; k < held.size(); ++k) {
    try {
      Take take = co_await reads[k];
      out[held[k]].take = std::make_shared<const Take>(std::move(take));
    } catch (...) {
      out[held[k]].failure = std::current_exception();
    }
  }
  co_return out;
}

void parseUnheldTakes(std::vector<CachedTakeRead>& reads, const std::vector<TakeWrapper>& cached) {
  // Parsed as a holder parses its cached copy.
  for (std::size_t i = 0; i < reads.size(); ++i) {
    if (reads[i].take || reads[i].failure) continue;
    try {
      reads[i].take = std::make_shared<const Take>(Take::fromJson(json::parse(cached[i].data, Take::kName)));
    } catch (...) {
      reads[i].failure = std::current_exception();
    }
  }
}

}  // namespace vorlane
