#pragma once

// Composable holders against the fake cloud over real HTTP, cached in a real SQLite file, with
// time on a manual clock; and a relay of the fake cloud's event stream to the holders, as the
// application's dispatcher hands them the composable updates.

#include <QUrlQuery>

#include <optional>

#include "app/platform/sse_client.h"
#include "app/state/composables/composable_state_controller.h"
#include "tests/support/cached_holders.h"
#include "tests/support/composable_seed.h"

namespace vorlane::test {

inline constexpr const char* kComposableDetail = "/composable-api/v2/composables/detail/";
inline constexpr const char* kComposableDetailWs = "/composable-api/v2/composables/detail-ws/";
inline constexpr std::int64_t kCourtyard = 301;  // a seeded scene of the signed-in account

// Reads the gateway's composable updates and calls the holders' fullUpdate and deltaUpdate.
class ComposableStreamRelay {
 public:
  ComposableStreamRelay(fakes::AccountFixture& f, state::Container& c) : client_(f.time) {
    const Json subscriptions = Json::array({{{"eventType", "composable-full-update"}, {"oneOf", Json::array()}},
                                            {{"eventType", "composable-delta-update"}, {"oneOf", Json::array()}}});
    QUrl url(f.cloud->baseUrl().toString() + QStringLiteral("/_rig/v1/connection/sse"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subscriptions"), QString::fromStdString(subscriptions.dump()));
    url.setQuery(query);
    client_.subscribe(
        url, {{"Accept", "text/event-stream"}, {"Cache-Control", "no-cache"}},
        {[this, &c](const SseBlock& block) { relay(c, block); }, [this](const SseError&) { ended = true; }});
  }

  int relayed = 0;
  bool ended = false;

 private:
  void relay(state::Container& c, const SseBlock& block) {
    const Json envelope = Json::parse(block.data, nullptr, false);
    if (!envelope.is_object() || !envelope.contains("data")) return;
    const Json& data = envelope["data"];
    if (block.event == "composable-full-update") {
      const Composable composable = Composable::fromJson(data.at("composable"));
      c.notifier(composableStateControllerProvider(composable.id)).fullUpdate(composable);
      ++relayed;
    } else if (block.event == "composable-delta-update") {
      const ComposableDeltaUpdate update = ComposableDeltaUpdate::fromJson(data);
      c.notifier(composableStateControllerProvider(update.composableId)).deltaUpdate(update);
      ++relayed;
    }
  }

  QtSseClient client_;
};

struct ComposableHolders : CachedHolders<ComposableStateController, ComposableState> {
  ComposableHolders() : CachedHolders(composableStateControllerProvider, composableWorkProvider) {}

  std::optional<ComposableWrapper> cached(std::int64_t id) { return db().composableWrappers().get(id); }
  static Json seeded(std::int64_t id) { return *fakes::composableSeed().composable(id); }
  static Instant seededUpdatedAt(std::int64_t id) {
    return Instant::parseIso(seeded(id)["updated_at"].get<std::string>());
  }
  // Stores a copy as a REST fetch would (with a full-update time) or as a partial update would.
  void putCache(const Json& data, std::optional<Instant> fullCacheStoredAt) {
    const Composable composable = Composable::fromJson(data);
    auto& d = db();
    ComposableStateController::writeToCache(composable, d,
                                            fullCacheStoredAt ? std::optional(composable.updatedAt) : std::nullopt,
                                            &data, fullCacheStoredAt.value_or(Instant()));
  }
};

}  // namespace vorlane::test
