/*
 * Runs one table of scenes through the two functions behind the version chip. chipVersions picks a
 * pair of version ids from the scene alone, and versionChipText turns the scene, a local build's
 * id and a lookup of version states into "V" with a content version, or into nothing. Each case
 * lists which versions count as synced, and the lookup answers from that list.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/ui/flatland/software_connections_model.h"

using namespace vorlane;

namespace {

// All four ids have the same type, so the compiler won't notice a swap: the order is current,
// updating, reprocessing, previous.
ComposableState sceneWith(std::optional<std::int64_t> current, std::optional<std::int64_t> updating,
                          std::optional<std::int64_t> reprocessing, std::optional<std::int64_t> previous) {
  Composable c;
  c.id = 301;
  c.name = "Courtyard";
  c.currentComposableVersionId = current;
  c.updatingComposableVersionId = updating;
  c.reprocessingComposableVersionId = reprocessing;
  c.previousComposableVersionId = previous;
  return ComposableState::synced(std::move(c), LoadSource::network(), Instant{});
}

ComposableVersionState syncedVersion(std::int64_t id, std::int64_t contentVersion) {
  ComposableVersion v;
  v.id = id;
  v.contentVersion = contentVersion;
  return ComposableVersionState::synced(std::move(v), LoadSource::network(), Instant{}, true, true, false);
}

}  // namespace

TEST(VersionChip, VersionsToShowAndTheirFallbacks) {
  const std::optional<std::int64_t> none;
  struct Case {
    const char* what;
    ComposableState scene;
    std::optional<std::int64_t> building;
    std::map<std::int64_t, std::int64_t> synced;  // version id -> content version
    ChipVersions versions;
    std::optional<QString> chip;
  };
  // In "updating first", 9 wins over 8 and 7, and its content version 5 gives "V5". A local build
  // changes the text but not the pair, which stays {7, 7}.
  const std::vector<Case> cases{
      {"not synced", ComposableState::notSynced(std::nullopt), none, {{7, 3}}, {}, std::nullopt},
      {"current only", sceneWith(7, none, none, none), none, {{7, 3}}, {7, 7}, "V3"},
      {"updating first", sceneWith(7, 9, 8, none), none, {{7, 3}, {9, 5}}, {9, 7}, "V5"},
      {"reprocessing before current", sceneWith(7, none, 8, none), none, {{7, 3}, {8, 4}}, {8, 7}, "V4"},
      {"previous when current is not synced", sceneWith(7, none, none, 6), none, {{6, 2}}, {7, 6}, "V2"},
      {"a local build wins", sceneWith(7, none, none, none), 10, {{7, 3}, {10, 4}}, {7, 7}, "V4"},
      {"a local build not synced shows nothing", sceneWith(7, none, none, none), 10, {{7, 3}}, {7, 7}, std::nullopt},
      {"nothing synced", sceneWith(7, none, none, 6), none, {}, {7, 6}, std::nullopt},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(chipVersions(k.scene), k.versions) << k.what;
    const auto lookup = [&](std::int64_t id) {
      auto it = k.synced.find(id);
      return it == k.synced.end() ? ComposableVersionState::notSynced(std::nullopt) : syncedVersion(id, it->second);
    };
    EXPECT_EQ(versionChipText(k.scene, k.building, lookup), k.chip) << k.what;
  }
}
