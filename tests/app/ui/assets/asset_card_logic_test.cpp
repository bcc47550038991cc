// What an asset card shows and offers: the version it follows, its badge, its licence mark, its
// menu by status and role, and when a failed build raises the toast.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/ui/assets/asset_card_logic.h"

using namespace vorlane;
using namespace vorlane::asset_card;

namespace {

// The fixed id, uid and content version let a test predict text derived from them: uid "cv_7" with
// content version 3 must read "cv-cv_7-3" in the failure details. The default builder 1.2.0 lies
// below the 1.3.0 target, so a case that leaves it out holds an outdated version.
ComposableVersion versionWith(ComposableVersionStatus status, std::string builder = "1.2.0") {
  ComposableVersion v;
  v.id = 7;
  v.uid = "cv_7";
  v.contentVersion = 3;
  v.status = std::move(status);
  v.builderVersion = std::move(builder);
  return v;
}

ComposableVersionStatus building(BuildingStage stage) {
  return ComposableVersionStatus::buildingStatus(std::move(stage));
}
// The message is the same for every kind and the last argument stays empty, so failures made here
// differ by kind alone.
ComposableVersionStatus failed(ComposableVersionFailed kind) {
  return ComposableVersionStatus::failed(std::move(kind), std::string("broke"), std::nullopt);
}

ComposableVersionState syncedState(ComposableVersion v) {
  cv_state::Synced s;
  s.data = std::move(v);
  return ComposableVersionState(s);
}

// The middle of the builder comparison: 1.2.9 falls below it, 1.3.0 meets it and 2.0.0 passes it.
// It is an optional so that a case can pass std::nullopt in its place for "no target configured".
const std::optional<SemVer> kTarget = SemVer::parse("1.3.0");

}  // namespace

TEST(AssetCardBadge, ByStatusStageAndBuilderVersion) {
  using K = Badge::Kind;
  // The whole badge is compared, so progress counts as well as kind: {building, 0} for a queued
  // build and {building, 0.2} for a running one are different results.
  struct Case {
    const char* name;
    ComposableVersionStatus status;
    std::optional<SemVer> target;
    const char* builder;
    Badge badge;
  };
  // The build stages go up by fifths from 0 to 0.8, while the splat stages start over at 0 and
  // then show 0.5, as does a stage the app doesn't know. Builder 1.0.0 is older than 1.3.0
  // throughout the building and failed rows, so these also show that status goes before age. Only
  // default, deleted and unknown rows ask for reprocessing, and a builder text that doesn't parse
  // doesn't count as old.
  const Case cases[] = {
      {"up to date", ComposableVersionStatus::defaultStatus(), kTarget, "1.3.0", {K::none, 0}},
      {"older builder", ComposableVersionStatus::defaultStatus(), kTarget, "1.2.9", {K::needsReprocessing, 0}},
      {"newer builder", ComposableVersionStatus::defaultStatus(), kTarget, "2.0.0", {K::none, 0}},
      {"no target configured", ComposableVersionStatus::defaultStatus(), std::nullopt, "0.0.1", {K::none, 0}},
      {"builder text is no version", ComposableVersionStatus::defaultStatus(), kTarget, "3.4-beta", {K::none, 0}},
      {"deleted and older", ComposableVersionStatus::deletedStatus(), kTarget, "1.0.0", {K::needsReprocessing, 0}},
      {"unknown and older", ComposableVersionStatus::unknown(), kTarget, "1.0.0", {K::needsReprocessing, 0}},
      {"queued for building", building(BuildingStage::queuedForBuilding()), kTarget, "1.0.0", {K::building, 0}},
      {"building", building(BuildingStage::building()), kTarget, "1.0.0", {K::building, 0.2}},
      {"testing", building(BuildingStage::testing()), kTarget, "1.0.0", {K::building, 0.4}},
      {"queued for proxy", building(BuildingStage::queudForProxyGeneration()), kTarget, "1.0.0", {K::building, 0.6}},
      {"generating proxy", building(BuildingStage::generatingProxy()), kTarget, "1.0.0", {K::building, 0.8}},
      {"queued for splat", building(BuildingStage::queuedForSplatGeneration()), kTarget, "1.0.0", {K::building, 0}},
      {"generating splat", building(BuildingStage::generatingSplat()), kTarget, "1.0.0", {K::building, 0.5}},
      {"unknown stage",
       building(BuildingStage::buildStageFromString("NewStage")),
       kTarget,
       "1.0.0",
       {K::building, 0.5}},
      {"cancelled", ComposableVersionStatus::cancelled(), kTarget, "1.0.0", {K::cancelled, 0}},
      {"scene build failure", failed(ComposableVersionFailed::sceneBuild()), kTarget, "1.0.0", {K::none, 0}},
      {"queue timeout", failed(ComposableVersionFailed::queueTimeout()), kTarget, "1.0.0", {K::failed, 0}},
      {"asset test failure", failed(ComposableVersionFailed::assetTest()), kTarget, "1.0.0", {K::failed, 0}},
      {"splat failure", failed(ComposableVersionFailed::splatGeneration()), kTarget, "1.0.0", {K::failed, 0}},
      {"unknown failure", failed(ComposableVersionFailed::failureFromString("Gone")), kTarget, "1.0.0", {K::failed, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(badgeOf(c.status, c.target, c.builder), c.badge) << c.name;
  }
}

TEST(AssetCardMenu, ItemsByStatusAndRole) {
  struct Case {
    const char* name;
    ComposableVersion version;
    bool superCreator;
    std::optional<SemVer> target;
    std::vector<std::string> titles;  // none: no menu
    // The default lets the rows that expect a menu leave this out. Rows without a menu must set it
    // to false, since an empty title list alone would mean an empty menu.
    bool menu = true;
  };
  // The builder equals the target, so the "Reprocess" expected for this version comes from the
  // super creator role and not from age.
  ComposableVersion withSplat = versionWith(ComposableVersionStatus::defaultStatus(), "1.3.0");
  // An empty splat is enough: its presence alone turns "Generate Studio Preview" into "Regenerate
  // Studio Preview".
  withSplat.splat = Splat{};
  const std::vector<std::string> update = {"Update/Details", "Update/Source file", "Update/Thumbnail"};
  // Copies the shared update entries before adding the tail, so one row can't change the titles of
  // the next.
  auto plus = [&](std::vector<std::string> tail) {
    std::vector<std::string> out = update;
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  };
  // An owner gets "Reprocess" on a default version only when its builder is older, as 1.2.0 is to
  // 1.3.0; a super creator gets it even with no target. While building, the role adds nothing: the
  // menu is "Cancel" and "Copy UID". A build failure offers "Update Source file" where the default
  // menu has its update entries, and has no "-" before "Delete".
  const Case cases[] = {
      {"owner, up to date", versionWith(ComposableVersionStatus::defaultStatus(), "1.3.0"), false, kTarget,
       plus({"Copy UID", "-", "Delete"})},
      {"owner, outdated", versionWith(ComposableVersionStatus::defaultStatus(), "1.2.0"), false, kTarget,
       plus({"Reprocess", "Copy UID", "-", "Delete"})},
      {"owner, builder text no version", versionWith(ComposableVersionStatus::defaultStatus(), "x"), false, kTarget,
       plus({"Copy UID", "-", "Delete"})},
      {"super creator without a target", versionWith(ComposableVersionStatus::defaultStatus(), "1.3.0"), true,
       std::nullopt, plus({"Reprocess", "-", "Generate Studio Preview", "-", "Copy UID", "-", "Delete"})},
      {"super creator, splat made", withSplat, true, kTarget,
       plus({"Reprocess", "-", "Regenerate Studio Preview", "-", "Copy UID", "-", "Delete"})},
      {"building", versionWith(building(BuildingStage::testing())), true, kTarget, {"Cancel", "Copy UID"}},
      {"cancelled",
       versionWith(ComposableVersionStatus::cancelled()),
       false,
       kTarget,
       {"Reprocess", "Copy UID", "-", "Delete"}},
      {"splat failure",
       versionWith(failed(ComposableVersionFailed::splatGeneration())),
       false,
       kTarget,
       {"Retry Studio Preview", "Reprocess", "Copy UID", "-", "Delete"}},
      {"build failure",
       versionWith(failed(ComposableVersionFailed::assetBuild())),
       false,
       kTarget,
       {"Open Full Error", "Update Source file", "Reprocess", "Copy UID", "Delete"}},
      {"deleted", versionWith(ComposableVersionStatus::deletedStatus()), true, kTarget, {}, false},
      {"unknown", versionWith(ComposableVersionStatus::unknown()), true, kTarget, {}, false},
  };
  for (const Case& c : cases) {
    const auto menu = menuOf(c.version, c.superCreator, c.target);
    // Has to be an ASSERT: a menu missing where one is expected ends the test here, so the
    // `continue` below passes over just the rows that expect none.
    ASSERT_EQ(menu.has_value(), c.menu) << c.name;
    if (!menu) continue;
    EXPECT_EQ(menuTitles(*menu), c.titles) << c.name;
    for (const scenes::MenuElement& e : *menu) {
      // Equality checks both directions: "Delete" must be marked destructive, and an entry with
      // another label must not be. The next check ties the same mark to the action, so label and
      // action can't drift apart.
      EXPECT_EQ(e.destructive, e.label == "Delete") << c.name << ": " << e.label.toStdString();
      EXPECT_EQ(e.destructive, e.action == scenes::MenuAction::DeleteSelection) << c.name;
    }
  }
}

TEST(AssetCardMenu, FullErrorTitlesAndDetails) {
  const std::pair<ComposableVersionFailed, const char*> titles[] = {
      {ComposableVersionFailed::sceneBuild(), "Scene Build Failed"},
      {ComposableVersionFailed::assetBuild(), "Asset Build Failed"},
      {ComposableVersionFailed::assetTest(), "Asset Test Failed"},
      {ComposableVersionFailed::proxyBuild(), "Proxy Build Failed"},
      {ComposableVersionFailed::queueTimeout(), "Queue Timeout"},
      {ComposableVersionFailed::unknown(), "Unknown Error"},
  };
  for (const auto& [kind, title] : titles) EXPECT_EQ(fullErrorTitle(kind), title);
  // The details are built from ids and not from the failure, so a cancelled version serves too.
  // "c_lamp" gives the first line, uid "cv_7" and content version 3 the second.
  EXPECT_EQ(failureDetails("c_lamp", versionWith(ComposableVersionStatus::cancelled())), "c-c_lamp\ncv-cv_7-3");
}

TEST(AssetCardVersion, LatestUnlessNotSyncedThenCurrent) {
  Composable c;
  // The ids are added one after another and none is cleared, so each step shows which wins: with
  // 1, 2 and 3 all set, the updating id 3 is the latest, ahead of reprocessing 2 and current 1.
  // The second id stays 1 throughout.
  c.currentComposableVersionId = 1;
  EXPECT_EQ(versionIdsOf(c), (VersionIds{1, 1}));
  c.reprocessingComposableVersionId = 2;
  EXPECT_EQ(versionIdsOf(c), (VersionIds{2, 1}));
  c.updatingComposableVersionId = 3;
  EXPECT_EQ(versionIdsOf(c), (VersionIds{3, 1}));
  Composable none;
  EXPECT_EQ(versionIdsOf(none), (VersionIds{}));

  const ComposableVersionState notSynced = ComposableVersionState::notSynced();
  const ComposableVersionState synced = syncedState(versionWith(ComposableVersionStatus::defaultStatus()));
  struct Case {
    const char* name;
    VersionIds ids;
    // References, so the states must outlive the table; both are locals declared above it.
    const ComposableVersionState& latest;
    const ComposableVersionState& current;
    std::optional<std::int64_t> shown;
  };
  // With ids {3, 1} the latest, 3, is shown once synced, and 1 stands in until then. Synced states
  // don't help when there are no ids: the last row still shows nothing.
  const Case cases[] = {
      {"latest synced", {3, 1}, synced, synced, 3},
      {"latest not synced: current", {3, 1}, notSynced, synced, 1},
      {"neither synced", {3, 1}, notSynced, notSynced, std::nullopt},
      {"no current version", {std::nullopt, std::nullopt}, synced, synced, std::nullopt},
  };
  for (const Case& k : cases) EXPECT_EQ(shownVersionId(k.ids, k.latest, k.current), k.shown) << k.name;
}

TEST(AssetCardFailureToast, OnceForAFailureSeenWhileShown) {
  // The moment is passed in as "now", so ages come out exact and the test doesn't depend on the
  // machine's clock.
  const Instant now = Instant::fromCivil(2026, 1, 1, 12, 0, 0);
  // Makes a failure of a given age by moving updatedAt back: 10 seconds are 10,000,000
  // microseconds. The LL suffix makes the product 64 bits wide.
  auto failedAt = [&](int secondsAgo) {
    ComposableVersion v = versionWith(failed(ComposableVersionFailed::assetBuild()));
    v.updatedAt = Instant::fromMicros(now.micros() - secondsAgo * 1'000'000LL);
    return syncedState(v);
  };
  const ComposableVersionState notSynced = ComposableVersionState::notSynced();
  // The leading :: is needed because the variable being declared already hides the helper of the
  // same name in its own initializer.
  const ComposableVersionState building = syncedState(versionWith(::building(BuildingStage::testing())));
  struct Case {
    const char* name;
    ComposableVersionState previous, next;
    bool toast;
  };
  // Age decides on first load, when the previous state isn't synced: 5 s raises the toast and 10 s
  // doesn't. Between two synced states the change decides, so failed after failed stays quiet even
  // at age 0.
  const Case cases[] = {
      {"turns failed while shown", building, failedAt(0), true},
      {"first load, failed 10 s ago", notSynced, failedAt(10), false},
      {"first load, failed 5.9 s ago (5 whole seconds)", notSynced, failedAt(5), true},
      {"first load, failed just now", notSynced, failedAt(1), true},
      {"failed again (already reported)", failedAt(0), failedAt(0), false},
      {"not failed", notSynced, building, false},
  };
  for (const Case& c : cases) EXPECT_EQ(raisesFailureToast(c.previous, c.next, now), c.toast) << c.name;
}

TEST(AssetCardLicense, MarkOnlyForPublishedCcLicences) {
  struct Case {
    ComposableStatus status;
    LicenseMark mark;
  };
  // A private status carries no licence and so no mark; being published isn't enough either, as
  // the editorial row shows. The aftermarket variants share the marks of their plain counterparts.
  const Case cases[] = {
      {ComposableStatus::published(ComposableLicense(ComposableLicenseCc0{})), LicenseMark::ccZero},
      {ComposableStatus::published(ComposableLicense(ComposableLicenseAftermarketCC0{})), LicenseMark::ccZero},
      {ComposableStatus::published(ComposableLicense(ComposableLicenseCcby{})), LicenseMark::cc},
      {ComposableStatus::published(ComposableLicense(ComposableLicenseAftermarketCCBY4{})), LicenseMark::cc},
      {ComposableStatus::published(ComposableLicense(ComposableLicenseEditorial{})), LicenseMark::none},
      {ComposableStatus::private_(), LicenseMark::none},
  };
  for (const Case& c : cases) EXPECT_EQ(licenseMarkOf(c.status), c.mark) << c.status.toString();
}
