#include "app/ui/assets/asset_card_logic.h"

#include <exception>

namespace vorlane::asset_card {

namespace {

MenuItem action(std::string title, bool destructive = false) { return {MenuItem::Kind::action, std::move(title), destructive, {}}; }
MenuItem separator() { return {MenuItem::Kind::separator, {}, false, {}}; }

bool offersReprocess(bool superCreator, const std::optional<SemVer>& target, std::string_view builderVersion) {
  return superCreator || isOutdated(target, builderVersion);
}

}  // namespace

VersionIds versionIdsOf(const Composable& composable) {
  VersionIds ids;
  ids.latest = composable.updatingComposableVersionId ? composable.updatingComposableVersionId
               : composable.reprocessingComposableVersionId ? composable.reprocessingComposableVersionId
                                                            : composable.currentComposableVersionId;
  ids.current = composable.currentComposableVersionId;
  return ids;
}

std::optional<std::int64_t> shownVersionId(const VersionIds& ids, const ComposableVersionState& latest,
                                           const ComposableVersionState& current) {
  if (ids.latest && !latest.is<cv_state::NotSynced>()) return ids.latest;
  if (ids.current && !current.is<cv_state::NotSynced>()) return ids.current;
  return std::nullopt;
}

std::optional<SemVer> parseBuilderVersion(std::string_view text) {
  try {
    return SemVer::parse(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool isOutdated(const std::optional<SemVer>& target, std::string_view builderVersion) {
  if (!target) return false;
  const std::optional<SemVer> built = parseBuilderVersion(builderVersion);
  return built && *built < *target;
}

Badge badgeOf(const ComposableVersionStatus& status, const std::optional<SemVer>& target, std::string_view builderVersion) {
  if (const auto* building = status.as<BuildingComposableVersionStatus>()) {
    const BuildingStage& s = building->stage;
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
    if (failed->error.is<ComposableVersionFailedSceneBuild>()) return {};
    return {Badge::Kind::failed, 0};
  }
  if (isOutdated(target, builderVersion)) return {Badge::Kind::needsReprocessing, 0};
  return {};
}

std::string_view licenseIconOf(const ComposableStatus& status) {
  const auto* published = status.as<ComposableStatusPublished>();
  if (!published) return "";
  const ComposableLicense& l = published->license;
  if (l.is<ComposableLicenseCc0>() || l.is<ComposableLicenseAftermarketCC0>()) return "cc_zero";
  if (l.is<ComposableLicenseCcby>() || l.is<ComposableLicenseAftermarketCCBY4>()) return "cc";
  return "";
}

std::optional<std::vector<MenuItem>> menuOf(const ComposableVersion& v, bool superCreator, const std::optional<SemVer>& target) {
  const ComposableVersionStatus& status = v.status;
  std::vector<MenuItem> menu;
  if (status.is<DefaultComposableVersionStatus>()) {
    menu.push_back({MenuItem::Kind::submenu, "Update", false, {action("Details"), action("Source file"), action("Thumbnail")}});
    if (offersReprocess(superCreator, target, v.builderVersion)) menu.push_back(action("Reprocess"));
    if (superCreator) {
      menu.push_back(separator());
      menu.push_back(action(v.splat ? "Regenerate Studio Preview" : "Generate Studio Preview"));
      menu.push_back(separator());
    }
    menu.push_back(action("Copy UID"));
    menu.push_back(separator());
    menu.push_back(action("Delete", true));
    return menu;
  }
  if (status.is<BuildingComposableVersionStatus>()) return std::vector<MenuItem>{action("Cancel"), action("Copy UID")};
  if (status.is<CancelledComposableVersionStatus>()) {
    return std::vector<MenuItem>{action("Reprocess"), action("Copy UID"), separator(), action("Delete", true)};
  }
  if (const auto* failed = status.as<FailedComposableVersionStatus>()) {
    if (failed->error.is<ComposableVersionFailedSplatGeneration>()) {
      return std::vector<MenuItem>{action("Retry Studio Preview"), action("Reprocess"), action("Copy UID"), separator(),
                                   action("Delete", true)};
    }
    return std::vector<MenuItem>{action("Open Full Error"), action("Update Source file"), action("Reprocess"),
                                 action("Copy UID"), action("Delete", true)};
  }
  return std::nullopt;
}

std::vector<std::string> menuTitles(const std::vector<MenuItem>& menu) {
  std::vector<std::string> out;
  for (const MenuItem& item : menu) {
    if (item.kind == MenuItem::Kind::separator) {
      out.emplace_back("-");
    } else if (item.kind == MenuItem::Kind::submenu) {
      for (const std::string& t : menuTitles(item.items)) out.push_back(item.title + "/" + t);
    } else {
      out.push_back(item.title);
    }
  }
  return out;
}

std::string fullErrorTitle(const ComposableVersionFailed& kind) { return std::string(kind.title()); }

std::string failureDetails(std::string_view composableUid, const ComposableVersion& version) {
  return "c-" + std::string(composableUid) + "\ncv-" + version.uid + "-" + std::to_string(version.contentVersion);
}

bool raisesFailureToast(const ComposableVersionState& previous, const ComposableVersionState& next, Instant now) {
  const auto failedRecord = [](const ComposableVersionState& s) -> const ComposableVersion* {
    const auto* synced = s.syncedOrNull();
    return synced && synced->data.status.is<FailedComposableVersionStatus>() ? &synced->data : nullptr;
  };
  const ComposableVersion* failed = failedRecord(next);
  if (!failed) return false;
  if (failedRecord(previous)) return false;  // reported already
  if (previous.is<cv_state::NotSynced>() && (now.micros() - failed->updatedAt.micros()) / 1'000'000 > 5) return false;
  return true;
}

}  // namespace vorlane::asset_card
