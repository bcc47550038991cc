#pragma once

// What an asset card shows and offers, decided from its records: the version it follows, the
// status badge, the licence mark, the context menu and when a failed build raises a toast.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_models/common/sem_ver.h"
#include "app/data_models/composables/composable.h"
#include "app/data_models/composables/composable_version.h"
#include "app/state/composables/composable_version_state.h"
#include "app/ui/record_menus/record_menus.h"
#include "app/utils/clock.h"

namespace vorlane::asset_card {

// latest: the updating version, else the reprocessing one, else the current one.
struct VersionIds {
  std::optional<std::int64_t> latest;
  std::optional<std::int64_t> current;
  bool operator==(const VersionIds&) const = default;
};
VersionIds versionIdsOf(const Composable& composable);

// The version the card shows: latest unless its holder is not synced, then current, else none.
std::optional<std::int64_t> shownVersionId(const VersionIds& ids, const ComposableVersionState& latest,
                                           const ComposableVersionState& current);

// A builder version text as a version; none when the service sent something else.
std::optional<SemVer> parseBuilderVersion(std::string_view text);
// The version was built by a builder older than the target one.
bool isOutdated(const std::optional<SemVer>& target, std::string_view builderVersion);

struct Badge {
  enum class Kind { none, needsReprocessing, building, cancelled, failed };
  Kind kind = Kind::none;
  double progress = 0;  // of the building ring
  bool operator==(const Badge&) const = default;
};
Badge badgeOf(const ComposableVersionStatus& status, const std::optional<SemVer>& target,
              std::string_view builderVersion);

// The licence mark of a published composable: CC0 or CC BY, or none.
enum class LicenseMark { none, ccZero, cc };
LicenseMark licenseMarkOf(const ComposableStatus& status);

// None where the version offers no menu (deleted or unknown status).
std::optional<scenes::MenuElements> menuOf(const ComposableVersion& version, bool superCreator,
                                           const std::optional<SemVer>& target);
// Labels of the actions, submenus flattened ("Update/Details"), separators as "-".
std::vector<std::string> menuTitles(const scenes::MenuElements& menu);

// The title of the full-error dialog of a failure kind.
std::string fullErrorTitle(const ComposableVersionFailed& kind);
// "c-<composable uid>\ncv-<version uid>-<content version>"
std::string failureDetails(std::string_view composableUid, const ComposableVersion& version);
inline constexpr char kUnknownError[] = "Unknown Error";
inline constexpr char kAssetBuildFailed[] = "Asset Build Failed";
// A confirmed action whose card went on to another asset before the confirmation.
inline constexpr char kAssetLeftCard[] = "The asset scrolled out of view before this was sent: nothing was changed.";

// Whether a change of the followed version's state raises the build-failure toast: a version that
// turns failed while shown does, once; one already failed more than 5 s ago when it first
// arrives does not.
bool raisesFailureToast(const ComposableVersionState& previous, const ComposableVersionState& next, Instant now);

}  // namespace vorlane::asset_card
