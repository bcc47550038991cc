#include "app/state/takes/take_reader.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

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

// The cached copies' records, parsed as a holder parses its cached copy. A plain function: the
// worker gets run's own copy of the texts.
std::vector<CachedTakeRead> parseCachedTakes(const std::vector<std::string>& texts) {
  std::vector<CachedTakeRead> out(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    try {
      out[i].take = std::make_shared<const Take>(Take::fromJson(json::parse(texts[i], Take::kName)));
    } catch (...) {
      out[i].failure = std::current_exception();
    }
  }
  return out;
}

}  // namespace

const state::Provider<TakeReader> takeReaderProvider(
    "takeReaderProvider", [](state::Ref&) -> TakeReader { return readTakeThroughHolder; }, state::Lifetime::KeepAlive);

QCoro::Task<std::vector<CachedTakeRead>> readCachedTakes(state::Container& container, std::vector<TakeWrapper> cached) {
  // Which takes have a holder is settled first: one made by a reader below is no reason to read
  // through it.
  std::vector<std::size_t> held, parsed;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < cached.size(); ++i) {
    if (container.exists(takeStateControllerProvider(cached[i].id))) {
      held.push_back(i);
    } else {
      parsed.push_back(i);
      texts.push_back(std::move(cached[i].data));
    }
  }
  std::vector<CachedTakeRead> out(cached.size());
  // All started at once, the worker's job first; each awaited in turn.
  QFuture<std::vector<CachedTakeRead>> parsing;
  if (!texts.empty()) parsing = QtConcurrent::run(parseCachedTakes, std::move(texts));
  std::vector<QCoro::Task<Take>> reads;
  if (!held.empty()) {
    const TakeReader reader = container.read(takeReaderProvider);
    reads.reserve(held.size());
    for (std::size_t i : held) reads.push_back(reader(container, cached[i].id));
  }
  for (std::size_t k = 0; k < held.size(); ++k) {
    try {
      Take take = co_await reads[k];
      out[held[k]].take = std::make_shared<const Take>(std::move(take));
    } catch (...) {
      out[held[k]].failure = std::current_exception();
    }
  }
  if (!parsed.empty()) {
    std::vector<CachedTakeRead> read = co_await parsing;
    for (std::size_t k = 0; k < parsed.size(); ++k) out[parsed[k]] = std::move(read[k]);
  }
  co_return out;
}

}  // namespace vorlane
