// The generated listing against the registry's full content: every document of every area,
// and the number of records of each family they give.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "gql/runtime/serializers.h"

namespace {

// Operations and fragments whose records the registry holds.
const char* const kOperations[] = {"GetARSky",
                                   "GetCollection",
                                   "GetCollectionPeekFeed",
                                   "AddCollectionToCollection",
                                   "AddComposableToCollection",
                                   "RemoveCollectionFromCollection",
                                   "RemoveComposableFromCollection",
                                   "GetComposableFeedPeek",
                                   "CancelComposableVersion",
                                   "CreateComposable",
                                   "CreateComposableVersion",
                                   "DeleteComposable",
                                   "GenerateSplat",
                                   "PublishComposable",
                                   "RegenerateSplat",
                                   "RetryComposable",
                                   "RetryComposableVersion",
                                   "UnPublishComposable",
                                   "UpdateComposable",
                                   "UpdateComposableVersion",
                                   "GetCreatorDetail",
                                   "GetCreatorPeekFeed",
                                   "GetMe",
                                   "GetMeDetail",
                                   "CreateCreator",
                                   "FollowCreator",
                                   "UnFollowCreator",
                                   "UpdateCreator",
                                   "UpdateCreatorProfilePicture",
                                   "CreateFCMToken",
                                   "DeleteFCMToken",
                                   "RefreshFCMToken",
                                   "GetJobsFeed",
                                   "GetProcessingJobs",
                                   "CreateLoginToken",
                                   "GenerateAuthToken",
                                   "VerifyLoginToken",
                                   "GetRemoteConfigLatest",
                                   "GetRenderTokenTransactions",
                                   "BurnRenderTokens",
                                   "MintRenderTokens",
                                   "GetRenderFeedPeek",
                                   "CancelRender",
                                   "CreateStillRender",
                                   "CreateVideoRender",
                                   "DeleteRender",
                                   "RetryRender",
                                   "GetTagsPeekFeed",
                                   "CreateTag",
                                   "DeleteTag",
                                   "BatchExportTake",
                                   "GetTakeFeedPeek",
                                   "BatchDeleteTake",
                                   "RetryTake",
                                   "CreateUploadSlot"};
// Names are written without the G prefix and the Req suffix; the test adds both when looking them
// up. The array's size is checked against a literal below, so adding or removing a fragment means
// changing that number as well as the family counts.
const char* const kFragments[] = {"ARSky",
                                  "ARSkyArtifact",
                                  "ARSkyCaptureConfig",
                                  "DefaultARSkyStatus",
                                  "DeviceExposureConfig",
                                  "FailedARSkyStatus",
                                  "ProcessingARSkyStatus",
                                  "QueuedARSkyStatus",
                                  "Collection",
                                  "CollectionBase",
                                  "CollectionMinimal",
                                  "CollectionPeek",
                                  "DefaultCollectionPeekType",
                                  "DefaultCollectionType",
                                  "DeletedCollectionStatus",
                                  "FavouriteCollectionPeekType",
                                  "FavouriteCollectionType",
                                  "PackCollectionPeekType",
                                  "PackCollectionType",
                                  "PrivateCollectionStatus",
                                  "PublicCollectionStatus",
                                  "SingleAssetCollectionPeekType",
                                  "SingleAssetCollectionType",
                                  "StoreCarouselCollectionPeekType",
                                  "StoreCarouselCollectionType",
                                  "Vector2Int",
                                  "BuildingComposableVersionStatus",
                                  "CancelledComposableVersionStatus",
                                  "CancelledSplatStatus",
                                  "CheckpointResultZstSplatArtifactType",
                                  "ComposablePeek",
                                  "ComposableVersionPeek",
                                  "DefaultComposableVersionStatus",
                                  "DefaultSplatStatus",
                                  "DeletedComposableVersionStatus",
                                  "FailedComposableVersionStatus",
                                  "FailedSplatStatus",
                                  "GaussianSplatSplatArtifactType",
                                  "GeneratingSplatStatus",
                                  "PreparingTrainingDataSplatStatus",
                                  "QueuedForSplatGenerationSplatStatus",
                                  "QueuedForTrainingDataPreparationSplatStatus",
                                  "QueuedSplatStatus",
                                  "RenderingSplatStatus",
                                  "ReprocessQueuedSplatStatus",
                                  "ShadowPlaneSplatArtifactType",
                                  "Splat",
                                  "SplatArtifact",
                                  "TrainingDataZstSplatArtifactType",
                                  "Creator",
                                  "CreatorBase",
                                  "CreatorFull",
                                  "CreatorPeek",
                                  "CreatorSuspension",
                                  "RenderTokenWalletBalance",
                                  "TokenTypeBalance",
                                  "FCMToken",
                                  "Job",
                                  "RenderJobType",
                                  "TakeJobType",
                                  "LoginToken",
                                  "RemoteConfig",
                                  "BurnTokenTransactionType",
                                  "MintTokenTransactionType",
                                  "RenderTokenTransactionBase",
                                  "RenderTokenTransactionSaturated",
                                  "TransferTokenTransactionType",
                                  "AudioMixdownLinearPCMRenderArtifactType",
                                  "BeautyPass1KRenderArtifactType",
                                  "BeautyPass512RenderArtifactType",
                                  "BeautyPassOptimizedRenderArtifactType",
                                  "BeautyPassRenderArtifactType",
                                  "BlendZipRenderArtifactType",
                                  "BlendZstRenderArtifactType",
                                  "BuildingRenderStatus",
                                  "CancelledRenderStatus",
                                  "DefaultRenderStatus",
                                  "DeletedRenderStatus",
                                  "FailedRenderStatus",
                                  "Hls720pNoAudioRenderArtifactType",
                                  "HlsHqRenderArtifactType",
                                  "HlsMasterRenderArtifactType",
                                  "MultilayerExrFrameRenderArtifactType",
                                  "MultilayerExrFramesZipRenderArtifactType",
                                  "PackagingRenderStatus",
                                  "PreparingRenderStatus",
                                  "ProresVideoRenderArtifactType",
                                  "QueuedForPackagingRenderStatus",
                                  "QueuedForPreparationRenderStatus",
                                  "QueuedForRenderingRenderStatus",
                                  "QueuedForStabilizingRenderStatus",
                                  "QueuedForVODPackagingRenderStatus",
                                  "QueuedRenderStatus",
                                  "RenderArtifact",
                                  "RenderBase",
                                  "RenderBaseSaturated",
                                  "RenderPeek",
                                  "RendererSettings",
                                  "RenderingRenderStatus",
                                  "StabilizedHlsHqRenderArtifactType",
                                  "StabilizedVideoRenderArtifactType",
                                  "StabilizingRenderStatus",
                                  "StillRenderType",
                                  "TestRenderType",
                                  "ThumbnailRenderArtifactType",
                                  "ThumbnailRenderType",
                                  "VODPackagingRenderStatus",
                                  "VideoRenderArtifactType",
                                  "VideoRenderType",
                                  "Tag",
                                  "TagPeek",
                                  "DefaultTakeStatus",
                                  "DeletedTakeStatus",
                                  "FailedTakeStatus",
                                  "PendingDeleteTakeStatus",
                                  "ProcessingTakeStatus",
                                  "QueuedForProcessingTakeStatus",
                                  "TakePeek",
                                  "UploadSlot"};

// Checks the listing in two ways, since each catches what the other lets through: a lookup by name
// finds a document that was left out, while totals by family reveal extra, repeated or lost
// records whose names are not spelled out here.
TEST(RegistryCounts, ListingHoldsEveryDocumentAndEveryCount) {
  // VORLANE_BINARY_DIR must expand to a string literal, as it is joined to the path by literal
  // concatenation.
  std::ifstream in(VORLANE_BINARY_DIR "/gql/records.txt");
  // Stops the test when the file cannot be opened; going on would report every document as absent
  // and each count as zero, hiding the real cause.
  ASSERT_TRUE(in) << "the build writes the listing";
  // Counts pairs as they are read, so a record listed twice counts twice. The set next to it keeps
  // a pair once, which suits the lookups but cannot show a repetition.
  std::map<std::string, int> counts;
  std::set<std::string> names;
  // Each record is a pair of whitespace-separated words, family first. The loop ends when a full
  // pair can no longer be read, so a last word without a partner is not counted.
  for (std::string family, name; in >> family >> name;) {
    ++counts[family];
    // The key joins both words, so a name that is present under a different family does not
    // satisfy a lookup.
    names.insert(family + " " + name);
  }
  // Guards the arrays themselves: a name dropped from one of them would otherwise just shorten the
  // loops below and go unnoticed.
  EXPECT_EQ(std::size(kOperations), 55u);
  EXPECT_EQ(std::size(kFragments), 119u);
  // Absent names are gathered across both loops and reported in a single failure, which shows the
  // whole gap at once.
  std::string missing;
  int absent = 0;
  // For "GetMe" the key is "op-req GGetMeReq". The comma makes the counter part of the same
  // statement as the append, so both run only when the name is absent.
  for (const char* op : kOperations)
    if (!names.count(std::string("op-req G") + op + "Req")) missing += std::string(" ") + op, ++absent;
  for (const char* fr : kFragments)
    if (!names.count(std::string("frag-req G") + fr + "Req")) missing += std::string(" ") + fr, ++absent;
  EXPECT_EQ(absent, 0) << "documents not generated:" << missing;

  // One empty-list maker per list field; the makers share 52 list kinds.
  const std::map<std::string, int> expected = {
      {"op-req", 55}, {"frag-req", 119},   {"vars", 174},     {"data", 174}, {"nested", 131},
      {"base", 63},   {"as", 444},         {"input", 84},     {"enum", 65},  {"scalar", 9},
      {"union", 63},  {"list-maker", 107}, {"list-kind", 52},
  };
  // The vars and data totals of 174 equal 55 operations plus 119 fragments. Indexing counts with a
  // family that did not occur yields 0, so an absent family fails its comparison like a wrong
  // total. Families outside the expected map are not compared.
  for (const auto& [family, count] : expected) EXPECT_EQ(counts[family], count) << family;
}

// Works on the area tables in the program instead of the listing, and arrives at the same two
// totals, 107 makers and 52 kinds. A maker is declared with one nullability, yet the lookup must
// succeed with the other as well.
TEST(RegistryCounts, EveryListFieldFindsItsMakerUnderEitherNullability) {
  using namespace vorlane::gql;
  // Several makers share an element type, so kinds collapse by name while the plain counter keeps
  // each maker.
  std::set<std::string> kinds;
  int makers = 0;
  for (int a = 0; a < kAreaTableCount; ++a)
    for (int i = 0; i < kAreaTables[a]->listMakerCount; ++i) {
      const ListMakerDesc& m = kAreaTables[a]->listMakers[i];
      // Names the list kind in the output of a failing lookup, which the bare null comparison
      // would not tell.
      SCOPED_TRACE(listKindName(*m.element));
      EXPECT_NE(serializers().listMaker(*m.element, m.nullable), nullptr);
      // Only the flag is reversed. The element stays the same, and its own nullability still
      // matters, since "[String]" and "[String!]" are separate kinds.
      EXPECT_NE(serializers().listMaker(*m.element, !m.nullable), nullptr);
      kinds.insert(listKindName(*m.element));
      ++makers;
    }
  // This total must agree with the "list-maker" family of the listing test, and the distinct kinds
  // with "list-kind". A new list field changes the first number and, if its element type is new,
  // the second.
  EXPECT_EQ(makers, 107);
  EXPECT_EQ(kinds.size(), 52u);
  // The mark inside the brackets belongs to the element: "[Float!]" has non-null elements,
  // "[Float]" nullable ones. The four kinds are named because a size of 52 alone would also hold
  // if one were swapped for another.
  EXPECT_TRUE(kinds.count("[String]") && kinds.count("[String!]") && kinds.count("[Float]") && kinds.count("[Float!]"));
}

// Covers the lookup returning null and what conversion then does in both directions: reading JSON
// and writing a value raise the same error.
TEST(RegistryCounts, AListKindWithoutMakerFailsToConvert) {
  using namespace vorlane::gql;
  // Booleans are never held in a list field, so no maker answers for them.
  const TypeDesc element{Kind::Bool, false, nullptr, nullptr};
  // The list descriptor points at element, so element has to be declared first and outlive it. The
  // false in the element's descriptor shows up as the mark in "[Boolean!]" below; the list's own
  // flag does not appear in that name.
  const TypeDesc list{Kind::List, false, nullptr, &element};
  EXPECT_EQ(serializers().listMaker(element, false), nullptr);
  // The unary plus turns each captureless lambda into a plain function pointer, giving both the
  // same type; two lambdas of different types could not share one braced list.
  for (auto convert : {+[](const TypeDesc& t) { serializers().readValue(t, Json::array({true})); },
                       +[](const TypeDesc& t) {
                         // The value holds one boolean, matching the element type, so the failure
                         // is about the absent maker and not about a mismatched value.
                         serializers().writeValue(t, Value(ListPtr(std::make_shared<const List>(List{Value(true)}))));
                       }}) {
    try {
      convert(list);
      // Reports without leaving the test, so the second conversion is still tried when the first
      // one does not throw.
      ADD_FAILURE() << "converted a list without a maker";
    } catch (const NoSerializerError& e) {
      // EXPECT_STREQ compares the characters; comparing what() with a literal as pointers would
      // test addresses.
      EXPECT_STREQ(e.what(), "No list maker for '[Boolean!]'");
    }
  }
}

}  // namespace
