// The batch export query and the artifact type union of its artifacts.

#include <gtest/gtest.h>

#include <functional>

#include "gql/takes/batch_export_take.h"
#include "lib/graphql/printer.h"
#include "tests/gql/takes/take_json.h"

namespace vorlane::gql {
namespace {

using test::keysOf;
using ArtifactType = GBatchExportTakeData_batchExportTake_artifacts_artifact_type;
using ArtifactTypeFallback = GBatchExportTakeData_batchExportTake_artifacts_artifact_type__base;

// Ties a type name to a check for the matching interface, so one table can drive both the decoding
// tests and the document test. The check takes the general record type, which lets any decoded
// value be tried against any row.
struct KindRow {
  const char* typeName;
  std::function<bool(const RecordData&)> implements;  // the kind's fragment interface
};

// One token gives both halves of a row: KIND(VideoRenderArtifactType) yields the text
// "VideoRenderArtifactType" and a cast to GVideoRenderArtifactType. The cast works on a pointer,
// so a value of another kind gives null and not an exception.
#define KIND(T)                                                                      \
  KindRow {                                                                          \
#T, [](const RecordData& r) { return dynamic_cast<const G##T*>(&r) != nullptr; } \
  }
// The order is part of the test: row i must match variant i of the union, and the fragments must
// be printed in this order. A new kind needs its row at the same place as in the union, and the
// definition count in RenderExportRequest must grow with it.
const std::vector<KindRow> kKinds = {
    KIND(BeautyPassRenderArtifactType),
    KIND(BeautyPassOptimizedRenderArtifactType),
    KIND(BeautyPass1KRenderArtifactType),
    KIND(BlendZipRenderArtifactType),
    KIND(VideoRenderArtifactType),
    KIND(ProresVideoRenderArtifactType),
    KIND(StabilizedVideoRenderArtifactType),
    KIND(ThumbnailRenderArtifactType),
    KIND(HlsHqRenderArtifactType),
    KIND(Hls720pNoAudioRenderArtifactType),
    KIND(HlsMasterRenderArtifactType),
    KIND(BeautyPass512RenderArtifactType),
    KIND(BlendZstRenderArtifactType),
    KIND(StabilizedHlsHqRenderArtifactType),
    KIND(MultilayerExrFramesZipRenderArtifactType),
    KIND(MultilayerExrFrameRenderArtifactType),
    KIND(AudioMixdownLinearPCMRenderArtifactType),
};
#undef KIND

// Puts the given type object into an otherwise complete artifact, so that a failure in a test can
// only come from the type or from a member the test removed.
Json artifact(Json type) {
  return Json{{"__typename", "RenderArtifact"},
              {"artifact_type", std::move(type)},
              {"download_url", "https://cdn.example/a.mp4"},
              {"download_expire", "2024-03-01T11:00:00.000Z"},
              {"checksum", "abc123"}};
}

// Goes through the request's own result parser, so the tests cover the same path as a reply to the
// query.
std::shared_ptr<const GBatchExportTakeData> exportOf(std::vector<Json> artifacts) {
  return GBatchExportTakeReq::parseData(Json{{"batchExportTake", {{"artifacts", artifacts}}}});
}

// Needs at least one artifact. The result refers into the export, so the export must outlive it; a
// temporary one lasts until the end of the full expression, which is enough inside a single check.
const ArtifactType& typeOf(const std::shared_ptr<const GBatchExportTakeData>& d) {
  return d->batchExportTake().artifacts()[0].artifact_type();
}

TEST(BatchExportArtifactTypes, EveryRowDecodesToItsVariantAndInterface) {
  const Serializer* s = serializers().forWireName("GBatchExportTakeData_batchExportTake_artifacts_artifact_type");
  // These checks stop the test on failure, because the lines below dereference both pointers.
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->unionField, nullptr);
  EXPECT_EQ(s->unionField->base, &ArtifactTypeFallback::descriptor());
  // An equal count is required before the loop, which indexes the variants by row number.
  ASSERT_EQ(s->unionField->variantCount, int(kKinds.size()));
  for (size_t i = 0; i < kKinds.size(); ++i) {
    const KindRow& row = kKinds[i];
    SCOPED_TRACE(row.typeName);
    // For VideoRenderArtifactType the name ends in "artifact_type__asVideoRenderArtifactType". The
    // same text serves as registry key and as the decoded record's own name.
    const std::string record =
        std::string("GBatchExportTakeData_batchExportTake_artifacts_artifact_type__as") + row.typeName;
    EXPECT_STREQ(s->unionField->variants[i].typeName, row.typeName);
    EXPECT_NE(serializers().forWireName(record), nullptr);
    // The additional member is not known to the variant and must be gone when the value is written
    // again.
    auto d = exportOf({artifact({{"__typename", row.typeName}, {"message", "m"}, {"extra", 1}})});
    const ArtifactType& t = typeOf(d);
    EXPECT_EQ(t.desc().name, record);
    EXPECT_EQ(t.G__typename(), row.typeName);
    // The address comparison is true for the current row only, so a value must implement its own
    // interface and none of the other sixteen.
    for (const KindRow& other : kKinds) EXPECT_EQ(other.implements(t), &other == &row) << other.typeName;
    EXPECT_EQ(t.toJson(), Json({{"__typename", row.typeName}, {"message", "m"}}));
    // The written type name has to lead back to the same variant, or the reread export would not
    // be equal.
    EXPECT_EQ(*GBatchExportTakeData::fromJson(d->toJson()), *d);
  }
}

TEST(BatchExportArtifactTypes, MessageIsOptionalAndTheFallbackKeepsOnlyTheName) {
  // The message comes before the type name here, so the choice of variant must not depend on the
  // type name being the first member. On writing, the type name goes first again.
  auto hls = exportOf({artifact({{"message", "playlist"}, {"__typename", "HlsMasterRenderArtifactType"}})});
  EXPECT_EQ(keysOf(typeOf(hls).toJson()), (std::vector<std::string>{"__typename", "message"}));
  // A cast to a reference throws when the kind is wrong, so a wrong variant fails the test at this
  // point.
  EXPECT_EQ(dynamic_cast<const GHlsMasterRenderArtifactType&>(typeOf(hls)).message(), "playlist");

  auto video = exportOf({artifact({{"__typename", "VideoRenderArtifactType"}})});
  auto nullMessage = exportOf({artifact({{"__typename", "VideoRenderArtifactType"}, {"message", nullptr}})});
  EXPECT_EQ(dynamic_cast<const GVideoRenderArtifactType&>(typeOf(video)).message(), std::nullopt);
  EXPECT_EQ(typeOf(video).toJson().dump(), R"({"__typename":"VideoRenderArtifactType"})");
  // Missing and null are one state, unset, and equal records must also have equal hashes.
  EXPECT_EQ(*video, *nullMessage);
  EXPECT_EQ(video->hash(), nullMessage->hash());
  EXPECT_FALSE(*video == *exportOf({artifact({{"__typename", "VideoRenderArtifactType"}, {"message", "m"}})}));
  // Neither value has a message. The cast selects the comparison between general records, which
  // has to tell the two kinds apart.
  EXPECT_FALSE(static_cast<const RecordData&>(typeOf(video)) ==
               typeOf(exportOf({artifact({{"__typename", "ProresVideoRenderArtifactType"}})})));

  struct Case {
    Json type;
    const char* typeName;
  };
  // The cases cover an unknown name, a known name with a lower-case first letter, a missing name
  // and a null name. Names match by exact case, so the first two keep their own text in the
  // fallback, and the last two get the preset "RenderArtifactType".
  for (const Case& c :
       {Case{{{"__typename", "HologramRenderArtifactType"}, {"message", "m"}}, "HologramRenderArtifactType"},
        Case{{{"__typename", "videoRenderArtifactType"}}, "videoRenderArtifactType"},
        Case{Json::object(), "RenderArtifactType"},
        Case{{{"__typename", nullptr}, {"message", "m"}}, "RenderArtifactType"}}) {
    SCOPED_TRACE(c.type.dump());
    auto d = exportOf({artifact(c.type)});
    // The cast to the fallback gives null for another variant, hence the check that stops the test
    // before f is used.
    const ArtifactTypeFallback* f = typeOf(d).as<ArtifactTypeFallback>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->G__typename(), c.typeName);
    // The fallback has no message member, so the "m" of two of the cases is lost on writing.
    EXPECT_EQ(typeOf(d).toJson(), Json({{"__typename", c.typeName}}));
    for (const KindRow& row : kKinds) EXPECT_FALSE(row.implements(typeOf(d))) << row.typeName;
    EXPECT_EQ(*GBatchExportTakeData::fromJson(d->toJson()), *d);
  }
  EXPECT_EQ(ArtifactTypeFallback::create()->G__typename(), "RenderArtifactType");
  // The builder already holds the variant's own name before anything is set, unlike the fallback,
  // whose preset is the general name.
  EXPECT_EQ(
      GBatchExportTakeData_batchExportTake_artifacts_artifact_type__asBlendZstRenderArtifactTypeBuilder().G__typename(),
      "BlendZstRenderArtifactType");
  try {
    // Clearing the preset leaves a required member null, so the build must throw. The error names
    // the member as on the wire, "__typename", and not as in C++.
    ArtifactTypeFallback::create([](ArtifactTypeFallback::Builder& b) { b.set_G__typename(std::nullopt); });
    ADD_FAILURE();
  } catch (const NullFieldError& e) {
    EXPECT_EQ(e.record(), "GBatchExportTakeData_batchExportTake_artifacts_artifact_type__base");
    EXPECT_EQ(e.field(), "__typename");
  }
}

TEST(BatchExportArtifactTypes, MembersThatAreNotTextFailTheExport) {
  // An unknown type name falls back, but a malformed one does not: a number or an object as the
  // name, a message that is a number or an array, and bare text in place of the type object must
  // each fail the whole export.
  for (const Json& bad : {Json{{"__typename", 5}}, Json{{"__typename", "VideoRenderArtifactType"}, {"message", 1}},
                          Json{{"__typename", "VideoRenderArtifactType"}, {"message", Json::array()}},
                          Json{{"__typename", Json::object()}}, Json("VideoRenderArtifactType")})
    EXPECT_THROW(exportOf({artifact(bad)}), DeserializationError) << bad.dump();
}

TEST(BatchExportTake, ArtifactsNeedEveryMember) {
  for (const char* key : {"artifact_type", "download_url", "download_expire", "checksum"}) {
    Json a = artifact({{"__typename", "VideoRenderArtifactType"}});
    a.erase(key);
    try {
      // The incomplete artifact comes second, so a valid first one must not hide the error or lead
      // to a partial list.
      exportOf({artifact({{"__typename", "ThumbnailRenderArtifactType"}}), a});
      ADD_FAILURE() << key;
    } catch (const DeserializationError& e) {
      // The message is searched and not compared whole, because the enclosing records may add
      // their own text around it.
      EXPECT_NE(std::string(e.what()).find("\"GBatchExportTakeData_batchExportTake_artifacts\" with null for "
                                           "non-nullable field \"" +
                                           std::string(key) + "\""),
                std::string::npos)
          << e.what();
    }
  }
  auto d = exportOf({artifact({{"__typename", "ThumbnailRenderArtifactType"}}),
                     artifact({{"__typename", "BlendZstRenderArtifactType"}})});
  ASSERT_EQ(d->batchExportTake().artifacts().size(), 2u);
  const auto& second = d->batchExportTake().artifacts()[1];
  // Binding to the fragment interface compiles only if the list item implements it, so code
  // written against the fragment can take export items directly.
  const GRenderArtifact& viaFragment = second;
  EXPECT_EQ(viaFragment.download_url(), "https://cdn.example/a.mp4");
  EXPECT_EQ(second.download_expire(), "2024-03-01T11:00:00.000Z");
  EXPECT_EQ(second.checksum(), "abc123");
  EXPECT_EQ(keysOf(d->toJson()["batchExportTake"]["artifacts"][1]),
            (std::vector<std::string>{"__typename", "artifact_type", "download_url", "download_expire", "checksum"}));
}

TEST(BatchExportTake, EmptyAndMissingResults) {
  auto empty = exportOf({});
  EXPECT_TRUE(empty->batchExportTake().artifacts().empty());
  // Unlike an absent mutation result with a required id, an absent export can be built from
  // presets alone, since its list defaults to empty. The written form then shows the object that
  // the input never had.
  auto missing = GBatchExportTakeReq::parseData(Json::object());
  EXPECT_EQ(missing->G__typename(), "Query");
  EXPECT_EQ(missing->batchExportTake().G__typename(), "TakeBatchExportResponse");
  EXPECT_TRUE(missing->batchExportTake().artifacts().empty());
  EXPECT_EQ(missing->toJson().dump(),
            R"({"__typename":"Query","batchExportTake":{"__typename":"TakeBatchExportResponse","artifacts":[]}})");
}

TEST(BatchExportTake, RenderExportRequest) {
  auto req = GBatchExportTakeReq::create([](GBatchExportTakeReqBuilder& b) {
    b.set_fetchPolicy(FetchPolicy::NetworkOnly);
    // The type is set before the uids, yet the variables below list uids first: the record fixes
    // the order, not the calls.
    b.vars().batch_export_in().set_uid_type(GUidType::RenderUidType).uids().add("render-9");
  });
  EXPECT_EQ(req->execRequest().variables.dump(),
            R"({"batch_export_in":{"uids":["render-9"],"uid_type":"RenderUidType"}})");
  EXPECT_EQ(req->requestId(), std::nullopt);
  EXPECT_EQ(req->fetchPolicy(), FetchPolicy::NetworkOnly);
  EXPECT_EQ(req->operation().operationName, "BatchExportTake");
  // The fetch policy is set on this request, so the round trip has to carry more than the
  // variables.
  EXPECT_EQ(*GBatchExportTakeReq::fromJson(req->toJson()), *req);

  // The operation, then RenderArtifact, then the seventeen kind fragments in table order.
  const auto& doc = req->operation().document;
  // One operation, one artifact fragment and seventeen kinds make 19.
  ASSERT_EQ(doc.definitions.size(), 19u);
  const std::string stored = graphql::print(doc);
  // With start position 0, rfind can match only at the very beginning, so a result of 0 means that
  // the text starts with this prefix.
  EXPECT_EQ(stored.rfind("query BatchExportTake($batch_export_in: TakeBatchExportInput!) {\n"
                         "  batchExportTake(batch_export_in: $batch_export_in) {\n    artifacts {\n"
                         "      ...RenderArtifact\n    }\n  }\n}\n\nfragment RenderArtifact on RenderArtifact {\n"
                         "  artifact_type {\n    ... on BeautyPassRenderArtifactType {\n",
                         0),
            0u)
      << stored;
  // The search position starts at the artifact fragment and moves to each kind found. Every
  // definition must lie behind the one before it, which checks presence and order in one pass.
  size_t at = stored.find("fragment RenderArtifact on");
  for (const KindRow& row : kKinds) {
    const std::string def = std::string("fragment ") + row.typeName + " on " + row.typeName + " {\n  message\n}";
    const size_t next = stored.find(def);
    ASSERT_NE(next, std::string::npos) << row.typeName;
    EXPECT_GT(next, at) << row.typeName;
    at = next;
  }
  // The query that is sent differs from the stored document by added type names. The one inside
  // artifact_type matters for decoding, as the variant is chosen by it.
  const std::string sent = req->execRequest().httpBody()["query"];
  EXPECT_NE(sent.find("    artifacts {\n      __typename\n      ...RenderArtifact\n"), std::string::npos) << sent;
  EXPECT_NE(sent.find("  artifact_type {\n    __typename\n    ... on BeautyPassRenderArtifactType {\n"),
            std::string::npos);
  EXPECT_NE(sent.find("fragment VideoRenderArtifactType on VideoRenderArtifactType {\n  __typename\n  message\n}"),
            std::string::npos);
}

}  // namespace
}  // namespace vorlane::gql
