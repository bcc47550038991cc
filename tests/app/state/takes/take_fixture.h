#pragma once

// Take holders against the fake cloud over real HTTP, cached in a real SQLite file, with time on a
// manual clock. The fake cloud holds the takes the tests give it.

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/takes/take_state_controller.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/logging.h"
#include "tests/support/account_fixture.h"
#include "tests/support/cached_holders.h"
#include "tests/support/run_task.h"
#include "tools/fake_cloud/take_seed.h"

namespace vorlane::test {

inline const QString kTakeDetail = QStringLiteral("/render-api/v2/takes/detail/");
inline const QString kTakeDetailWs = QStringLiteral("/render-api/v2/takes/detail-ws/");
inline constexpr std::int64_t kCourtyardTake = 7101;
inline const Instant kTakeUpdatedAt = Instant::parseIso("2026-03-02T10:00:00.000Z");

// The seeded still take as the service sends it, under another id.
inline Json takeJson(std::int64_t id, Instant updatedAt = kTakeUpdatedAt, int sequence = 1) {
  static const Json seeded = *fake_cloud::TakeSeed::fromDefaultData().take(fake_cloud::TakeSeed::kStillTakeId);
  Json take = seeded;
  take["id"] = id;
  take["uid"] = "tk_" + std::to_string(id);
  take["sequence_number"] = sequence;
  take["updated_at"] = updatedAt.toIso();
  return take;
}

struct TakeHolders : CachedHolders<TakeStateController, TakeState> {
  TakeHolders() : CachedHolders(takeStateControllerProvider, takeWorkProvider) {
    serve({takeJson(kCourtyardTake), takeJson(kCourtyardTake + 1, kTakeUpdatedAt, 2)});
  }

  void serve(const std::vector<Json>& records) { serveRecords("takes", records); }
  std::optional<TakeWrapper> cached(std::int64_t id) { return db().takeWrappers().get(id); }
  // Stores a copy as a REST fetch would (a complete copy stored at `storedAt`) or as a partial
  // update would (no store time).
  void putCache(const Json& data, std::optional<Instant> storedAt) {
    const Take take = Take::fromJson(data);
    TakeStateController::writeToCache(take, db(), storedAt ? std::optional(take.updatedAt) : std::nullopt,
                                      storedAt.value_or(Instant()));
  }
};

// Where a synced state's record came from, in short; "notSynced" or "failed" otherwise.
inline std::string takeSource(const TakeState& s) {
  if (const auto* n = s.as<take_state::NotSynced>()) return n->error ? "failed" : "notSynced";
  return s.as<take_state::Synced>()->loadSource.match(
      [](const LoadSourceNetwork&) { return std::string("network"); },
      [](const LoadSourceCache&) { return std::string("cache"); },
      [](const LoadSourceWebsocketDeltaUpdate&) { return std::string("delta"); },
      [](const LoadSourceWebsocketFullUpdate&) { return std::string("full"); });
}

}  // namespace vorlane::test
