// The stored render documents: whole fragment files in their fixed order, one tree per file.

#include <gtest/gtest.h>

#include "gql/jobs.h"
#include "gql/jobs/get_jobs_feed.h"
#include "gql/jobs/get_processing_jobs.h"
#include "gql/renders.h"
#include "gql/renders/cancel_render.h"
#include "gql/renders/get_render_feed_peek.h"
#include "gql/renders/render_base.h"
#include "gql/renders/render_base_saturated.h"
#include "gql/renders/renderer_settings.h"
#include "lib/graphql/parser.h"
#include "lib/graphql/printer.h"

namespace vorlane::gql {
namespace {

// Walks the top-level definitions in stored order, so comparing the result also checks the order.
// What is not a fragment is read as an operation through std::get, which throws if the node holds
// anything else.
std::vector<std::string> definitionNames(const graphql::Document& d) {
  std::vector<std::string> names;
  for (const auto& def : d.definitions) {
    if (auto* f = std::get_if<graphql::FragmentDefinition>(&def.node)) names.push_back(f->name);
    else names.push_back(std::get<graphql::OperationDefinition>(def.node).name);
  }
  return names;
}

// The list is taken by value, so the edit stays in this copy: {"Still", "Video"} with "RenderType"
// comes back as {"StillRenderType", "VideoRenderType"}.
std::vector<std::string> suffixed(std::vector<std::string> names, const std::string& suffix) {
  for (auto& n : names) n += suffix;
  return names;
}

// Sixteen names in the order of the definitions in the tree. The lists are compared as vectors, so
// moving one entry here fails each case below that includes the status file, even with the same
// set of names.
const std::vector<std::string> kStatusFileOrder =
    suffixed({"Default", "Deleted", "Queued", "Packaging", "Rendering", "QueuedForPreparation", "Preparing",
              "QueuedForRendering", "QueuedForPackaging", "Failed", "Cancelled", "QueuedForVODPackaging",
              "VODPackaging", "QueuedForStabilizing", "Stabilizing", "Building"},
             "RenderStatus");
const std::vector<std::string> kTypeFileOrder = suffixed({"Thumbnail", "Still", "Video", "Test"}, "RenderType");
// Seventeen artifact kinds. Besides the definition order, the last test uses this list as the
// expected order of the inline fragments under artifact_type, so both places in the document must
// follow one sequence.
const std::vector<std::string> kArtifactOrder =
    suffixed({"BeautyPass", "BeautyPassOptimized", "BeautyPass1K", "BlendZip", "Video", "ProresVideo",
              "StabilizedVideo", "Thumbnail", "HlsHq", "Hls720pNoAudio", "HlsMaster", "BeautyPass512", "BlendZst",
              "StabilizedHlsHq", "MultilayerExrFramesZip", "MultilayerExrFrame", "AudioMixdownLinearPCM"},
             "RenderArtifactType");

// Joins the lists end to end without sorting or dropping repeats, so a fragment file included
// twice would show up twice in the expected names.
std::vector<std::string> cat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Returns a reference into the given operation document and copies nothing. The case table keeps
// that reference after the temporary request which led to it is gone, so the tree has to be owned
// by something that outlives the request.
const graphql::Document& documentOf(const OperationDoc& op) { return op.document; }

TEST(RenderDocuments, DefinitionsComeAsWholeFilesInTheirOrder) {
  // A generic lambda, because each request class passes its own builder type. The id value is the
  // same throughout and has no part in the names being compared.
  auto idFields = [](auto& b) { b.set_idFields(Json{{"uid", "r1"}}); };
  // The artifact file opens with the RenderArtifact fragment itself and goes on with the seventeen
  // kinds, eighteen definitions in all.
  const std::vector<std::string> artifactFile = cat({{"RenderArtifact"}, kArtifactOrder});
  // TakePeek and its six statuses travel as one block. The four job cases reuse it, and in each
  // the block stands between the two job types and RenderPeek.
  const std::vector<std::string> takePeekBlock = {"TakePeek",
                                                  "DefaultTakeStatus",
                                                  "DeletedTakeStatus",
                                                  "FailedTakeStatus",
                                                  "ProcessingTakeStatus",
                                                  "QueuedForProcessingTakeStatus",
                                                  "PendingDeleteTakeStatus"};
  struct Case {
    const char* name;
    const graphql::Document& doc;
    std::vector<std::string> expected;
  };
  // Asking for one fragment gives its whole file: the FailedRenderStatus request is expected to
  // hold all sixteen statuses. A document that uses other files lists its own definition first and
  // then each file once, so RenderBaseSaturated comes to 1 + 4 + 16 + 18 = 39 names. CancelRender
  // sets a uid because its request does not build without one.
  const std::vector<Case> cases = {
      {"RenderStatus", documentOf(GFailedRenderStatusReq::create(idFields)->document()), kStatusFileOrder},
      {"RenderType", documentOf(GVideoRenderTypeReq::create(idFields)->document()), kTypeFileOrder},
      {"RenderArtifact", documentOf(GBlendZstRenderArtifactTypeReq::create(idFields)->document()), artifactFile},
      {"RendererSettings", documentOf(GRendererSettingsReq::create(idFields)->document()), {"RendererSettings"}},
      {"RenderPeek", documentOf(GRenderPeekReq::create(idFields)->document()), cat({{"RenderPeek"}, kStatusFileOrder})},
      {"RenderBase", documentOf(GRenderBaseReq::create(idFields)->document()),
       cat({{"RenderBase"}, kTypeFileOrder, kStatusFileOrder})},
      {"RenderBaseSaturated", documentOf(GRenderBaseSaturatedReq::create(idFields)->document()),
       cat({{"RenderBaseSaturated"}, kTypeFileOrder, kStatusFileOrder, artifactFile})},
      {"GetRenderFeedPeek", documentOf(GGetRenderFeedPeekReq::create()->operation()),
       cat({{"GetRenderFeedPeek", "RenderPeek"}, kStatusFileOrder})},
      {"CancelRender",
       documentOf(GCancelRenderReqBuilder().update([](auto& b) { b.vars().set_uid("r1"); }).build()->operation()),
       {"CancelRender"}},
      {"Job", documentOf(GJobReq::create(idFields)->document()),
       cat({{"Job", "RenderJobType", "TakeJobType"}, takePeekBlock, {"RenderPeek"}, kStatusFileOrder})},
      {"JobType", documentOf(GTakeJobTypeReq::create(idFields)->document()),
       cat({{"RenderJobType", "TakeJobType"}, takePeekBlock, {"RenderPeek"}, kStatusFileOrder})},
      {"GetJobsFeed", documentOf(GGetJobsFeedReq::create()->operation()),
       cat({{"GetJobsFeed", "Job", "RenderJobType", "TakeJobType"}, takePeekBlock, {"RenderPeek"}, kStatusFileOrder})},
      {"GetProcessingJobs", documentOf(GGetProcessingJobsReq::create()->operation()),
       cat({{"GetProcessingJobs", "Job", "RenderJobType", "TakeJobType"},
            takePeekBlock,
            {"RenderPeek"},
            kStatusFileOrder})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(definitionNames(c.doc), c.expected) << c.name;
    // Stored documents select no __typename: the client adds it when sending.
    EXPECT_EQ(graphql::print(c.doc).find("__typename"), std::string::npos) << c.name;
  }
}

TEST(RenderDocuments, RequestsOfOneFileShareOneTreeAndDifferOnlyInFragmentName) {
  auto idFields = Json{{"uid", "r1"}};
  auto a = GDefaultRenderStatusReq::create([&](auto& b) { b.set_idFields(idFields); });
  auto b = GFailedRenderStatusReq::create([&](auto& b) { b.set_idFields(idFields); });
  // The addresses are compared, not the contents: two equal copies of the tree would fail here.
  // Only the fragment name tells the two requests apart.
  EXPECT_EQ(&a->document(), &b->document());
  EXPECT_EQ(a->fragmentName(), "DefaultRenderStatus");
  EXPECT_EQ(b->fragmentName(), "FailedRenderStatus");
  auto artifact = GRenderArtifactReq::create([&](auto& r) { r.set_idFields(idFields); });
  auto kind = GAudioMixdownLinearPCMRenderArtifactTypeReq::create([&](auto& r) { r.set_idFields(idFields); });
  EXPECT_EQ(&artifact->document(), &kind->document());
  // Both requests are temporaries, which is enough because just the addresses are compared and
  // nothing is read through them afterwards.
  EXPECT_EQ(&GRenderJobTypeReq::create([&](auto& r) { r.set_idFields(idFields); })->document(),
            &GTakeJobTypeReq::create([&](auto& r) { r.set_idFields(idFields); })->document());
}

TEST(RenderDocuments, EqualityIsStructuralAndOrdered) {
  auto req = GStillRenderTypeReq::create([](auto& b) { b.set_idFields(Json{{"uid", "r1"}}); });
  const graphql::Document& constant = req->document().document;
  const std::string text = graphql::print(constant);
  // Printing and parsing again has to give back an equal tree. The text is used once more below to
  // build a second tree that shares no memory with the constant.
  EXPECT_EQ(graphql::parse(text), constant);
  // The same four definitions in another order are another document.
  graphql::Document swapped = constant;
  // Works on a copy, since the constant is shared by other requests. The swap puts StillRenderType
  // before ThumbnailRenderType and leaves the definitions themselves unchanged.
  std::swap(swapped.definitions[0], swapped.definitions[1]);
  EXPECT_FALSE(swapped == constant);
  // Name order is not the status file's order.
  auto status = GQueuedRenderStatusReq::create([](auto& b) { b.set_idFields(Json{{"uid", "r1"}}); });
  graphql::Document sorted = status->document().document;
  // std::get cannot throw here, as the status file holds fragments only. Sorting by name puts
  // BuildingRenderStatus first, while the file begins with DefaultRenderStatus.
  std::sort(sorted.definitions.begin(), sorted.definitions.end(), [](const auto& x, const auto& y) {
    return std::get<graphql::FragmentDefinition>(x.node).name < std::get<graphql::FragmentDefinition>(y.node).name;
  });
  EXPECT_FALSE(sorted == status->document().document);
  // A request holding a tree built apart with the same content equals one holding the constant.
  auto tree = std::make_shared<OperationDoc>();
  tree->document = graphql::parse(text);
  // Equality must look through the document pointer to the content. The hash has to agree as well,
  // or a hashed container would miss an equal request that carries its own tree.
  auto apart = GStillRenderTypeReqBuilder().set_document(tree).set_idFields(Json{{"uid", "r1"}}).build();
  EXPECT_EQ(*apart, *req);
  EXPECT_EQ(apart->hash(), req->hash());
}

TEST(RenderDocuments, ArtifactInlineFragmentsSpreadTheirOwnTypeInDefinitionOrder) {
  auto req = GRenderArtifactReq::create([](auto& b) { b.set_idFields(Json{{"uid", "a"}}); });
  const auto& first = std::get<graphql::FragmentDefinition>(req->document().document.definitions[0].node);
  const auto& artifactType = std::get<graphql::Field>(first.selections[0].node);
  ASSERT_EQ(artifactType.name, "artifact_type");
  // Stops the test on a size mismatch, because the loop indexes both lists with the same k and
  // would otherwise read past the shorter one.
  ASSERT_EQ(artifactType.selections.size(), kArtifactOrder.size());
  for (std::size_t k = 0; k < kArtifactOrder.size(); ++k) {
    const auto& inl = std::get<graphql::InlineFragment>(artifactType.selections[k].node);
    EXPECT_EQ(inl.typeCondition, kArtifactOrder[k]);
    // Exactly one selection is allowed, and the check comes before selections[0] is read. With k =
    // 0 the fragment on BeautyPassRenderArtifactType must spread BeautyPassRenderArtifactType.
    ASSERT_EQ(inl.selections.size(), 1u);
    EXPECT_EQ(std::get<graphql::FragmentSpread>(inl.selections[0].node).name, kArtifactOrder[k]);
  }
}

}  // namespace
}  // namespace vorlane::gql
