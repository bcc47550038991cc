/*
 * Stateless decisions for one asset card, each computed from the records passed in. versionIdsOf
 * names the versions worth following, shownVersionId picks the one to draw by whether its holder
 * has synced, and that version's status then drives badgeOf and menuOf. Both lean on isOutdated,
 * so the reprocessing badge and the Reprocess entry of a default-status version follow the same
 * comparison, except that super creators get the entry regardless. raisesFailureToast differs from
 * the rest in judging a change between two holder states rather than a single record.
 */
#include "app/ui/assets/asset_card_logic.h"

#include <exception>

namespace vorlane::asset_card {

namespace {

using scenes::MenuAction;
using scenes::MenuElement;
using scenes::MenuElements;

MenuElement action(const char* label, MenuAction action, bool destructive = false) {
  MenuElement e;
  e.label = QString::fromUtf8(label);
  e.action = action;
  e.destructive = destructive;
  return e;
}
MenuElement separator() {
  MenuElement e;
  e.separator = true;
  return e;
}
MenuElement deleteAsset() { return action("Delete", MenuAction::DeleteSelection, true); }

// Super creators may rebuild a version that is up to date. For others a missing target or an
// unreadable builder version hides the entry, since isOutdated then answers false.
bool offersReprocess(bool superCreator, const std::optional<SemVer>& target, std::string_view builderVersion) {
  return superCreator || isOutdated(target, builderVersion);
}

}  // namespace

VersionIds versionIdsOf(const Composable& composable) {
  VersionIds ids;
  // With an update to 12 running over current version 10, latest is 12 and current stays 10. With
  // nothing in progress both hold the same id, or both are empty.
  ids.latest = composable.updatingComposableVersionId       ? composable.updatingComposableVersionId
               : composable.reprocessingComposableVersionId ? composable.reprocessingComposableVersionId
                                                            : composable.currentComposableVersionId;
  ids.current = composable.currentComposableVersionId;
  return ids;
}

std::optional<std::int64_t> shownVersionId(const VersionIds& ids, const ComposableVersionState& latest,
                                           const ComposableVersionState& current) {
  // Until version 12 of a running update has synced, the card goes on showing version 10, so the
  // start of an update does not blank it.
  if (ids.latest && !latest.is<cv_state::NotSynced>()) return ids.latest;
  if (ids.current && !current.is<cv_state::NotSynced>()) return ids.current;
  return std::nullopt;
}

std::optional<SemVer> parseBuilderVersion(std::string_view text) {
  // SemVer::parse reports a malformed text by throwing; turning that into "none" keeps one odd
  // record from interrupting the drawing of its card.
  try {
    return SemVer::parse(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Unknown counts as up to date: without a target or a readable builder version the answer is
// false. Built with 1.4.0 against a target of 1.5.0 is outdated, 1.5.0 against 1.5.0 is not.
bool isOutdated(const std::optional<SemVer>& target, std::string_view builderVersion) {
  if (!target) return false;
  const std::optional<SemVer> built = parseBuilderVersion(builderVersion);
  return built && *built < *target;
}

// The order of the checks is the priority: a building, cancelled or failed version returns before
// the builder comparison, so needsReprocessing can only appear on the remaining statuses.
Badge badgeOf(const ComposableVersionStatus& status, const std::optional<SemVer>& target,
              std::string_view builderVersion) {
  if (const auto* building = status.as<BuildingComposableVersionStatus>()) {
    const BuildingStage& s = building->stage;
    // Kept for a stage that the chain below does not name. The named ones give fixed steps from 0
    // to 0.8, not a measured share of the work.
    double progress = 0.5;
    if (s.is<BuildingStageQueuedForBuilding>() || s.is<BuildingStageQueuedForSplatGeneration>()) progress = 0;
    else if (s.is<BuildingStageBuilding>()) progress = 0.2;
    else if (s.is<BuildingStageTesting>()) progress = 0.4;
    else if (s.is<BuildingStageQueuedForProxyGeneration>()) progress = 0.6;
    else if (s.is<BuildingStageGeneratingProxy>()) progress = 0.8;
    return {Badge::Kind::building, progress};
  }
  if (status.is<CancelledComposableVersionStatus>()) return {Badge::Kind::cancelled, 0};
  if (const auto* failed = status.as<FailedComposableVersionStatus>()) {
    // Returns an empty badge at once, so a failed scene build is not marked as needing
    // reprocessing either, even when its builder is outdated.
    if (failed->error.is<ComposableVersionFailedSceneBuild>()) return {};
    return {Badge::Kind::failed, 0};
  }
  if (isOutdated(target, builderVersion)) return {Badge::Kind::needsReprocessing, 0};
  return {};
}

LicenseMark licenseMarkOf(const ComposableStatus& status) {
  const auto* published = status.as<ComposableStatusPublished>();
  // The licence is part of the published status, so an unpublished composable has none to show.
  if (!published) return LicenseMark::none;
  const ComposableLicense& l = published->license;
  if (l.is<ComposableLicenseCc0>() || l.is<ComposableLicenseAftermarketCC0>()) return LicenseMark::ccZero;
  if (l.is<ComposableLicenseCcby>() || l.is<ComposableLicenseAftermarketCCBY4>()) return LicenseMark::cc;
  return LicenseMark::none;
}

// Each status gets its own complete menu. No value, as opposed to an empty list, makes the card
// leave menuAllowed false.
std::optional<MenuElements> menuOf(const ComposableVersion& v, bool superCreator, const std::optional<SemVer>& target) {
  const ComposableVersionStatus& status = v.status;
  MenuElements menu;
  if (status.is<DefaultComposableVersionStatus>()) {
    // A parent entry carries items instead of an action; menuTitles recognises a submenu by the
    // same test.
    MenuElement update;
    update.label = QStringLiteral("Update");
    update.items = {action("Details", MenuAction::Details), action("Source file", MenuAction::UpdateSource),
                    action("Thumbnail", MenuAction::Thumbnail)};
    menu.push_back(std::move(update));
    if (offersReprocess(superCreator, target, v.builderVersion))
      menu.push_back(action("Reprocess", MenuAction::Reprocess));
    // Both separators stay inside this branch so that they never stand next to each other: an
    // ordinary user's menu runs Update, Reprocess if outdated, Copy UID, separator, Delete.
    if (superCreator) {
      menu.push_back(separator());
      menu.push_back(v.splat ? action("Regenerate Studio Preview", MenuAction::RegenerateStudioPreview)
                             : action("Generate Studio Preview", MenuAction::GenerateStudioPreview));
      menu.push_back(separator());
    }
    menu.push_back(action("Copy UID", MenuAction::CopyUid));
    menu.push_back(separator());
    menu.push_back(deleteAsset());
    return menu;
  }
  if (status.is<BuildingComposableVersionStatus>()) {
    // A running build can be cancelled but not deleted or replaced; those entries come back with
    // the menu of the cancelled status.
    return MenuElements{action("Cancel", MenuAction::Cancel), action("Copy UID", MenuAction::CopyUid)};
  }
  if (status.is<CancelledComposableVersionStatus>()) {
    // Unlike in the default status, Reprocess depends on neither role nor builder version here,
    // nor in the two failed menus below.
    return MenuElements{action("Reprocess", MenuAction::Reprocess), action("Copy UID", MenuAction::CopyUid),
                        separator(), deleteAsset()};
  }
  if (const auto* failed = status.as<FailedComposableVersionStatus>()) {
    // When only the splat generation failed, that step can be retried on its own, so this menu
    // leads with the preview retry instead of the full error and a new source file.
    if (failed->error.is<ComposableVersionFailedSplatGeneration>()) {
      return MenuElements{action("Retry Studio Preview", MenuAction::RetryStudioPreview),
                          action("Reprocess", MenuAction::Reprocess), action("Copy UID", MenuAction::CopyUid),
                          separator(), deleteAsset()};
    }
    return MenuElements{
        action("Open Full Error", MenuAction::OpenFullError), action("Update Source file", MenuAction::UpdateSource),
        action("Reprocess", MenuAction::Reprocess), action("Copy UID", MenuAction::CopyUid), deleteAsset()};
  }
  return std::nullopt;
}

std::vector<std::string> menuTitles(const MenuElements& menu) {
  std::vector<std::string> out;
  for (const MenuElement& e : menu) {
    if (e.separator) {
      out.emplace_back("-");
    } else if (!e.items.empty()) {
      // The recursion prefixes each nested label and adds no line for the parent itself: Update
      // with three items gives three titles.
      for (const std::string& t : menuTitles(e.items)) out.push_back(e.label.toStdString() + "/" + t);
    } else {
      out.push_back(e.label.toStdString());
    }
  }
  return out;
}

std::string fullErrorTitle(const ComposableVersionFailed& kind) { return std::string(kind.title()); }

std::string failureDetails(std::string_view composableUid, const ComposableVersion& version) {
  return "c-" + std::string(composableUid) + "\ncv-" + version.uid + "-" + std::to_string(version.contentVersion);
}

bool raisesFailureToast(const ComposableVersionState& previous, const ComposableVersionState& next, Instant now) {
  // The pointer leads into the state passed in and lives no longer than it. A state that is not
  // synced counts as not failed.
  const auto failedRecord = [](const ComposableVersionState& s) -> const ComposableVersion* {
    const auto* synced = s.syncedOrNull();
    return synced && synced->data.status.is<FailedComposableVersionStatus>() ? &synced->data : nullptr;
  };
  const ComposableVersion* failed = failedRecord(next);
  if (!failed) return false;
  if (failedRecord(previous)) return false;  // reported already
  // Age matters only on a first arrival; a version seen building and then failing is reported
  // however old its time stamp. The division drops fractions, so a failure 5.9 s old counts as 5
  // and still raises the toast, one of 6 s does not.
  if (previous.is<cv_state::NotSynced>() && (now.micros() - failed->updatedAt.micros()) / 1'000'000 > 5) return false;
  return true;
}

}  // namespace vorlane::asset_card
