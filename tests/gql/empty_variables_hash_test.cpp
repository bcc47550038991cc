// Variables records without members hash to a fixed number of their class, the same in every
// process: the text hash of the class name.

#include <gtest/gtest.h>

#include <string>

#include "gql/runtime/serializers.h"

namespace vorlane::gql {
namespace {

// The expected number is written out and not computed with the text hash at run time, so a change
// to the hash function itself shows up as a failure.
struct FixedHash {
  const char* kind;
  uint32_t hash;
};

// Rows are sorted by class name. The test walks this table and not the registry, so a new class
// without members is covered once it has a row here, and a renamed class needs a new number, since
// the number depends on the name. For example, GTagVars and GTagPeekVars are equally empty, yet
// have 545623326 and 44782975.
const FixedHash kFixedHashes[] = {
    {"GARSkyVars", 233441243u},
    {"GAudioMixdownLinearPCMRenderArtifactTypeVars", 11836426u},
    {"GBeautyPassOptimizedRenderArtifactTypeVars", 732431806u},
    {"GBeautyPassRenderArtifactTypeVars", 184958405u},
    {"GBlendZipRenderArtifactTypeVars", 588801451u},
    {"GBlendZstRenderArtifactTypeVars", 824235472u},
    {"GBuildingComposableVersionStatusVars", 16183528u},
    {"GBurnTokenTransactionTypeVars", 706021692u},
    {"GCancelledComposableVersionStatusVars", 114896494u},
    {"GCancelledSplatStatusVars", 45068960u},
    {"GCheckpointResultZstSplatArtifactTypeVars", 246110115u},
    {"GCollectionBaseVars", 976430555u},
    {"GCollectionMinimalVars", 937066021u},
    {"GCollectionPeekVars", 426352878u},
    {"GCollectionVars", 800395222u},
    {"GCreatorBaseVars", 261840318u},
    {"GCreatorFullVars", 527493377u},
    {"GCreatorPeekVars", 90461853u},
    {"GCreatorSuspensionVars", 1047420128u},
    {"GCreatorVars", 754923659u},
    {"GDefaultCollectionPeekTypeVars", 414426213u},
    {"GDefaultCollectionTypeVars", 213535124u},
    {"GDefaultComposableVersionStatusVars", 645581462u},
    {"GDefaultSplatStatusVars", 958408395u},
    {"GDeletedCollectionStatusVars", 21736846u},
    {"GDeletedComposableVersionStatusVars", 202355388u},
    {"GFailedComposableVersionStatusVars", 569334015u},
    {"GFailedSplatStatusVars", 1070482613u},
    {"GFavouriteCollectionPeekTypeVars", 307253723u},
    {"GFavouriteCollectionTypeVars", 102085584u},
    {"GGaussianSplatSplatArtifactTypeVars", 443610941u},
    {"GGeneratingSplatStatusVars", 374651417u},
    {"GGetMeDetailVars", 807190358u},
    {"GGetMeVars", 547541721u},
    {"GHlsHqRenderArtifactTypeVars", 601291686u},
    {"GHlsMasterRenderArtifactTypeVars", 52375197u},
    {"GJobVars", 927603647u},
    {"GMintTokenTransactionTypeVars", 876644196u},
    {"GMultilayerExrFrameRenderArtifactTypeVars", 269014510u},
    {"GMultilayerExrFramesZipRenderArtifactTypeVars", 163098406u},
    {"GPackCollectionPeekTypeVars", 372341617u},
    {"GPackCollectionTypeVars", 927855302u},
    {"GPreparingTrainingDataSplatStatusVars", 633430637u},
    {"GPrivateCollectionStatusVars", 607746259u},
    {"GProresVideoRenderArtifactTypeVars", 132078219u},
    {"GPublicCollectionStatusVars", 519753233u},
    {"GQueuedForSplatGenerationSplatStatusVars", 195594926u},
    {"GQueuedForTrainingDataPreparationSplatStatusVars", 38507515u},
    {"GQueuedSplatStatusVars", 809278750u},
    {"GRenderArtifactVars", 977450792u},
    {"GRenderJobTypeVars", 256193068u},
    {"GRenderPeekVars", 808420796u},
    {"GRenderTokenTransactionBaseVars", 73505609u},
    {"GRenderTokenTransactionSaturatedVars", 854912334u},
    {"GRenderTokenWalletBalanceVars", 365876310u},
    {"GRendererSettingsVars", 734395577u},
    {"GRenderingSplatStatusVars", 483395993u},
    {"GReprocessQueuedSplatStatusVars", 102661495u},
    {"GShadowPlaneSplatArtifactTypeVars", 219952212u},
    {"GSingleAssetCollectionPeekTypeVars", 977563699u},
    {"GSingleAssetCollectionTypeVars", 657206432u},
    {"GSplatArtifactVars", 615276795u},
    {"GSplatVars", 102122466u},
    {"GStabilizedHlsHqRenderArtifactTypeVars", 281703024u},
    {"GStabilizedVideoRenderArtifactTypeVars", 140435797u},
    {"GStillRenderTypeVars", 535605119u},
    {"GStoreCarouselCollectionPeekTypeVars", 8791083u},
    {"GStoreCarouselCollectionTypeVars", 136307539u},
    {"GTagPeekVars", 44782975u},
    {"GTagVars", 545623326u},
    {"GTakeJobTypeVars", 213141449u},
    {"GTestRenderTypeVars", 73314783u},
    {"GThumbnailRenderArtifactTypeVars", 204128067u},
    {"GThumbnailRenderTypeVars", 232947789u},
    {"GTokenTypeBalanceVars", 613108546u},
    {"GTrainingDataZstSplatArtifactTypeVars", 157687643u},
    {"GTransferTokenTransactionTypeVars", 681869327u},
    {"GVideoRenderArtifactTypeVars", 715556677u},
    {"GVideoRenderTypeVars", 834926035u},
};

TEST(EmptyVariables, HashToTheFixedNumberOfTheirClass) {
  for (const auto& c : kFixedHashes) {
    // Names the row in failure messages. A failed ASSERT below ends the whole test, so the rows
    // after it are then not checked.
    SCOPED_TRACE(c.kind);
    const Serializer* s = serializers().forWireName(c.kind);
    // The entry's record pointer is followed on the next line and in both reads, so entry and
    // pointer are tested first.
    ASSERT_TRUE(s && s->record);
    // The precondition for a fixed hash: a field would bring its value into the hash, and the two
    // records below might then differ.
    ASSERT_EQ(s->record->fieldCount, 0);
    // Any keys are ignored on reading, and every record of the class is the same value.
    RecordPtr empty = serializers().read(*s->record, Json::object());
    // "skip" is a real variable name elsewhere, for example in the creator feed query, but no
    // field of these classes, so it leaves no trace in the record.
    RecordPtr other = serializers().read(*s->record, Json{{"skip", 1}});
    EXPECT_EQ(empty->hash(), c.hash);
    // Comparing both records with the table's number is stronger than comparing them with each
    // other, which would also pass if both were wrong in the same way.
    EXPECT_EQ(other->hash(), c.hash);
    EXPECT_EQ(*empty, *other);
    // Variables carry no "__typename", unlike data records, so nothing at all is written.
    EXPECT_EQ(empty->toJson(), Json::object());
    // The line break stands between the braces even without fields: GTagVars gives "GTagVars {", a
    // new line and "}".
    EXPECT_EQ(empty->toString(), std::string(c.kind) + " {\n}");
  }
}

}  // namespace
}  // namespace vorlane::gql
