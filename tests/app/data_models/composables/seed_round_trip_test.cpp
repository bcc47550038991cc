// The fake cloud's seeded scenes, assets and versions: each read, written and read back equal,
// the written JSON what was served but for added nulls and reduced unknowns; the versions a
// composable names are seeded and point back to it; and the seed shows every kind and status.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/data_models/composables/composable.h"
#include "app/data_models/composables/composable_version.h"
#include "tests/support/composable_seed.h"
#include "tests/support/served_json.h"

namespace vorlane {
namespace {

using ::testing::IsEmpty;

// Takes a record through read, write, parse and read again, then compares both ends. T cannot be
// deduced from the JSON argument, so callers name it; it has to offer kName, fromJson, toJson,
// hash, toString and equality.
template <class T>
void expectSeedRecordRoundTrip(const Json& served) {
  // Adds the record type and id to each failure below, since the callers loop over many records
  // and the checks alone would not tell which one broke.
  SCOPED_TRACE(std::string(T::kName) + " " + served["id"].dump());
  const T read = T::fromJson(served);
  const Json written = read.toJson();
  // The local cache keeps the written text.
  const T back = T::fromJson(Json::parse(written.dump()));
  // Equality and hash belong together: two equal records with different hashes would be lost in a
  // hashed container.
  EXPECT_EQ(back, read);
  EXPECT_EQ(back.hash(), read.hash());
  EXPECT_EQ(back.toString(), read.toString());
  // Equality alone can hide a loss, because unknown nodes and overrides compare equal whatever
  // type text they keep. Comparing the dumps also catches a changed type text or key order.
  EXPECT_EQ(back.toJson().dump(), written.dump());
  // A field that fromJson ignores is absent from both read and back, so the checks above would
  // still agree. Only this comparison with the served JSON can show that it was dropped.
  EXPECT_THAT(fakes::servedJsonDifferences(served, written), IsEmpty()) << written.dump(2);
}

// With an empty seed the loop would pass without checking anything; the test of variants at the
// end is the one that fails then.
TEST(ComposableSeed, EveryVersionReadsWritesAndReadsBackEqual) {
  for (const Json& served : fakes::composableSeed().versions) expectSeedRecordRoundTrip<ComposableVersion>(served);
}

TEST(ComposableSeed, EveryComposableReadsWritesAndReadsBackEqual) {
  for (const Json& served : fakes::composableSeed().composables) expectSeedRecordRoundTrip<Composable>(served);
}

// Checks the links in both directions. Each version must belong to a seeded composable, and each
// version id that a composable holds must lead to a seeded version whose composableId leads back.
// A record added to the seed with only one side of the link fails here.
TEST(ComposableSeed, TheVersionsAComposableNamesAreSeededAndItsOwn) {
  const auto& seed = fakes::composableSeed();
  std::set<std::int64_t> versionIds;
  for (const Json& v : seed.versions) {
    const ComposableVersion version = ComposableVersion::fromJson(v);
    // insert reports false in second when the id is already there. Ids have to be unique, because
    // the lookups by id below could otherwise return either of two versions.
    EXPECT_TRUE(versionIds.insert(version.id).second) << "two versions " << version.id;
    // The lookup gives null when no such composable is seeded. EXPECT lets the loop go on, so all
    // orphaned versions are reported in one run.
    EXPECT_NE(seed.composable(version.composableId), nullptr) << version.id;
  }
  for (const Json& c : seed.composables) {
    const Composable composable = Composable::fromJson(c);
    // The four ids are optional and are checked by the same rule, whichever role the version
    // plays. A new field that names a version has to be added to this list to be covered.
    for (const auto& id : {composable.currentComposableVersionId, composable.updatingComposableVersionId,
                           composable.reprocessingComposableVersionId, composable.previousComposableVersionId}) {
      // An unset id is normal, for instance when nothing is being updated, and is no broken link.
      if (!id) continue;
      const Json* version = seed.version(*id);
      // The pointer is used on the next line, so a missing version must end the test here; the
      // composables after it are then not checked in that run.
      ASSERT_NE(version, nullptr) << composable.id << " names " << *id;
      // Finding the version is not enough: one that exists but belongs to another composable would
      // pass the check above and fail this one.
      EXPECT_EQ(ComposableVersion::fromJson(*version).composableId, composable.id);
    }
  }
}

// Every variant the seed is there to show, as its text form names it.
TEST(ComposableSeed, ShowsEveryKindAndStatus) {
  // Gathers the text forms of all seeded records. Nested values print inside their parent's text,
  // so one search reaches variants at any depth, and the newline keeps a match from running across
  // two records.
  std::string texts;
  for (const Json& v : fakes::composableSeed().versions) texts += ComposableVersion::fromJson(v).toString() + "\n";
  for (const Json& c : fakes::composableSeed().composables) texts += Composable::fromJson(c).toString() + "\n";
  // Each entry must match the printed type and variant name letter for letter. Only names in this
  // list are looked for, so a new variant needs an entry here as well as a seeded record that
  // holds it.
  const char* const variants[] = {"ComposableType.scene",
                                  "ComposableType.asset",
                                  "ComposableType.unknown",
                                  "SceneType.standard",
                                  "SceneType.blender",
                                  "SceneType.unknown",
                                  "AssetType.gltf",
                                  "AssetType.blender",
                                  "AssetType.blendZip",
                                  "AssetType.usdz",
                                  "AssetType.unknown",
                                  "BlendSceneStatus.generating",
                                  "BlendSceneStatus.testing",
                                  "BlendSceneStatus.ready",
                                  "BlendGenStatus.generatingBlendGen",
                                  "BlendGenStatus.ready",
                                  "ProxyStatus.generatingVariants",
                                  "ProxyStatus.ready",
                                  "ResolutionNode.gltf",
                                  "ResolutionNode.usdz",
                                  "ResolutionNode.blender",
                                  "ResolutionNode.composable",
                                  "ResolutionNode.virtualRoot",
                                  "ResolutionNode.virtualBlenderScene",
                                  "ResolutionNode.unknown",
                                  "ComposableOverride.translation",
                                  "ComposableOverride.rotation",
                                  "ComposableOverride.scale",
                                  "ComposableOverride.remove",
                                  "ComposableOverride.animationSelection",
                                  "ComposableOverride.unknown",
                                  "ComposableVersionStatus.defaultStatus",
                                  "ComposableVersionStatus.deletedStatus",
                                  "ComposableVersionStatus.buildingStatus",
                                  "ComposableVersionStatus.cancelled",
                                  "ComposableVersionStatus.failed",
                                  "ComposableVersionStatus.unknown",
                                  "BuildingStage.queudForProxyGeneration",
                                  "BuildingStage.building",
                                  "BuildingStage.unknown",
                                  "ComposableVersionFailed.assetTest",
                                  "ComposableVersionFailed.unknown",
                                  "SplatStatus.defaultStatus",
                                  "SplatStatus.queuedStatus",
                                  "SplatStatus.generatingSplat",
                                  "SplatStatus.failedStatus",
                                  "SplatStatus.unknown",
                                  "SplatArtifactType.gaussianSplatArtifact",
                                  "SplatArtifactType.shadowPlaneAsset",
                                  "SplatArtifactType.trainingDataZst",
                                  "SplatArtifactType.checkpointDataZst",
                                  "SplatArtifactType.unknown",
                                  "ARSkyStatus.defaultStatus",
                                  "ARSkyStatus.queuedStatus",
                                  "ARSkyStatus.processingStatus",
                                  "ARSkyStatus.unknown",
                                  "ARSkyArtifactType.hdrAsset",
                                  "ARSkyArtifactType.maskAsset",
                                  "ARSkyArtifactType.diffuseIrradianceCubemap",
                                  "ARSkyArtifactType.specularIrradianceCubemap",
                                  "ARSkyArtifactType.unknown",
                                  "PlatformType.mobileApp",
                                  "PlatformType.desktopApp",
                                  "PlatformType.backend",
                                  "PlatformType.blender",
                                  "PlatformType.unknown",
                                  "ComposableStatus.published",
                                  "ComposableStatus.private",
                                  "ComposableStatus.deleted",
                                  "ComposableStatus.draft",
                                  "ComposableStatus.pendingDelete",
                                  "ComposableStatus.unknown",
                                  "ComposableLicense.ccby",
                                  "ComposableLicense.cc0",
                                  "ComposableLicense.aftermarketCCBY4",
                                  "Tag.synced",
                                  "Tag.freshTag",
                                  "CollectionType.defaultC",
                                  "CollectionType.favourite",
                                  "CollectionType.pack",
                                  "CollectionType.storeCarousel",
                                  "CollectionType.unknown",
                                  "CollectionStatus.public",
                                  "CollectionStatus.unknown"};
  // The added bracket ends the name, so a longer variant name with the same beginning does not
  // count as a match. Each missing variant is reported by name, and the loop goes on to the next.
  for (const char* variant : variants) EXPECT_NE(texts.find(std::string(variant) + "("), std::string::npos) << variant;
}

}  // namespace
}  // namespace vorlane
