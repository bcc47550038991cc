#pragma once

// The scenes every account gets in numbers ("Scene 1".."Scene N" of its feed, FeedService): each
// is a whole scene that opens, with its record, one ready version and its takes, made on demand
// from the account's uid and shaped as a seeded scene of the signed-in story (Harbour Light's
// scene, version and still take, whose files they share). They belong to the account that asks,
// in no workspace.

#include <optional>
#include <string>

#include "tools/fake_cloud/cloud_state.h"

namespace vorlane::fake_cloud::generated_scenes {

// The scene, version or take of that id that `accountUid` is given; nullopt for any other id.
std::optional<Json> composable(const CloudState& state, const std::string& accountUid, qint64 id);
std::optional<Json> version(const CloudState& state, const std::string& accountUid, qint64 id);
std::optional<Json> take(const CloudState& state, const std::string& accountUid, qint64 id);

// The take feed items of the generated scene `composableUid` of `accountUid`, in feed order;
// nullopt when it is none of the account's.
std::optional<Json> takePeeks(const CloudState& state, const std::string& accountUid, const std::string& composableUid);

}  // namespace vorlane::fake_cloud::generated_scenes
