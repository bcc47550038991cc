// Splat records: the fragment and both generation mutations share one record tree, so every
// reading and writing case runs against all three roots.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "gql/composables.h"
#include "gql/composables/generate_splat.h"
#include "gql/composables/regenerate_splat.h"
#include "lib/graphql/printer.h"
#include "tests/support/gql_records.h"

namespace vorlane::gql {
namespace {

using testing_support::definitionNames;
using testing_support::keysOf;

// One place where the Splat tree sits: its result kind and the key of the splat below it.
struct Tree {
  // The wire name that finds the serializer, and also the kind a failed read reports.
  const char* kind;
  const char* rootField;  // empty: the result is the splat itself
  const char* splatKind;  // record name of the splat object, for error texts
};

const Tree kTrees[] = {
    {"GSplatData", "", "GSplatData"},
    {"GGenerateSplatData", "generateSplat", "GGenerateSplatData_generateSplat"},
    {"GRegenerateSplatData", "regenerateSplat", "GRegenerateSplatData_regenerateSplat"},
};

// With "generateSplat" as root field the splat becomes the value of that one key; with an empty
// one it is passed through unchanged.
Json wrap(const Tree& t, Json splat) {
  if (!*t.rootField) return splat;
  return Json{{t.rootField, std::move(splat)}};
}

// Looking the serializer up by wire name at run time lets one test body serve three unrelated
// result types. A missing serializer throws logic_error, so a faulty setup is not caught by the
// handlers for DeserializationError and taken for an expected read failure.
RecordPtr read(const Tree& t, const Json& splat) {
  const Serializer* s = serializers().forWireName(t.kind);
  if (!s || !s->record) throw std::logic_error(std::string("no record serializer for ") + t.kind);
  return serializers().read(*s->record, wrap(t, splat));
}

// Undoes wrap on the output, so that the expected values can be written once, without the root
// key. The root's own type name is dropped along with it.
Json written(const Tree& t, const Json& splat) {
  Json out = read(t, splat)->toJson();
  return *t.rootField ? out.at(t.rootField) : out;
}

// The smallest splat that can be read: a uid and a status are its two required fields.
Json splatWith(Json status) { return Json{{"uid", "s1"}, {"status", std::move(status)}}; }

// A complete artifact except for its own type name. The argument becomes the type name of the
// nested artifact_type, which selects the variant that is read.
Json artifact(const char* type) {
  return Json{{"artifact_type", {{"__typename", type}}},
              {"download_url", "https://cdn.example/a"},
              {"download_expire", "2024-01-01T00:00:00Z"},
              {"checksum", "abc"},
              {"created_at", "2023-12-31T00:00:00Z"}};
}

// An artifact as written back: its type name first.
Json writtenArtifact(const char* type) {
  // Starting from the type name and merging the rest afterwards puts it first, since the JSON
  // object keeps insertion order and the comparison is on dumped text.
  Json a = {{"__typename", "SplatArtifact"}};
  a.update(artifact(type));
  return a;
}

// Each test of this suite runs once for every row of kTrees, so expectations must be phrased
// through the parameter and not through one root's names.
class SplatTree : public testing::TestWithParam<Tree> {};

TEST_P(SplatTree, WritesTheSplatBackInItsKeyOrder) {
  struct Case {
    const char* what;
    Json in;
    Json out;
  };
  const Json queued = {{"__typename", "QueuedSplatStatus"}};
  // A known status type keeps the keys its variant selects. An unknown one, such as
  // ArchivedSplatStatus, is read by the fallback, which keeps the type name received but drops
  // message; with no type name at all the fallback uses its preset, "SplatStatus". A default
  // status has scene_extras even when the input lacks it, with a camera whose position and
  // rotation are empty lists.
  const Case cases[] = {
      {"no own typename, no artifacts",
       splatWith(queued),
       {{"__typename", "Splat"}, {"uid", "s1"}, {"status", queued}}},
      {"empty artifacts stay an empty list",
       Json{{"uid", "s1"}, {"status", queued}, {"artifacts", Json::array()}},
       {{"__typename", "Splat"}, {"uid", "s1"}, {"status", queued}, {"artifacts", Json::array()}}},
      {"null artifacts leave no key",
       Json{{"uid", "s1"}, {"status", queued}, {"artifacts", nullptr}},
       {{"__typename", "Splat"}, {"uid", "s1"}, {"status", queued}}},
      {"reprocess-queued keeps its variant and message",
       splatWith({{"__typename", "ReprocessQueuedSplatStatus"}, {"message", "again"}}),
       {{"__typename", "Splat"},
        {"uid", "s1"},
        {"status", {{"__typename", "ReprocessQueuedSplatStatus"}, {"message", "again"}}}}},
      {"cancelled keeps its variant",
       splatWith({{"__typename", "CancelledSplatStatus"}, {"message", "m"}}),
       {{"__typename", "Splat"},
        {"uid", "s1"},
        {"status", {{"__typename", "CancelledSplatStatus"}, {"message", "m"}}}}},
      {"a later status type falls back and loses its keys",
       splatWith({{"__typename", "ArchivedSplatStatus"}, {"message", "m"}}),
       {{"__typename", "Splat"}, {"uid", "s1"}, {"status", {{"__typename", "ArchivedSplatStatus"}}}}},
      {"a status without a typename is the fallback with its preset",
       splatWith({{"message", "m"}}),
       {{"__typename", "Splat"}, {"uid", "s1"}, {"status", {{"__typename", "SplatStatus"}}}}},
      {"default status without scene extras gets an empty camera, scene extras before message",
       splatWith({{"__typename", "DefaultSplatStatus"}, {"message", nullptr}}),
       {{"__typename", "Splat"},
        {"uid", "s1"},
        {"status",
         {{"__typename", "DefaultSplatStatus"},
          {"scene_extras",
           {{"__typename", "SplatSceneExtras"},
            {"camera_start",
             {{"__typename", "SplatCamera"}, {"position", Json::array()}, {"rotation", Json::array()}}}}}}}}},
      {"integer and non-finite positions are floats",
       splatWith({{"__typename", "DefaultSplatStatus"},
                  {"message", "ok"},
                  {"scene_extras",
                   {{"camera_start", {{"position", {1, 2, 3}}, {"rotation", {"NaN", "INF", "-INF", 0.5}}}}}}}),
       {{"__typename", "Splat"},
        {"uid", "s1"},
        {"status",
         {{"__typename", "DefaultSplatStatus"},
          {"scene_extras",
           {{"__typename", "SplatSceneExtras"},
            {"camera_start",
             {{"__typename", "SplatCamera"},
              {"position", {1.0, 2.0, 3.0}},
              {"rotation", {"NaN", "INF", "-INF", 0.5}}}}}},
          {"message", "ok"}}}}},
      {"failed status writes error before message and trace",
       splatWith({{"stack_trace", "at x"},
                  {"message", "m"},
                  {"error", "ShadowBakeFailedSplatError"},
                  {"__typename", "FailedSplatStatus"}}),
       {{"__typename", "Splat"},
        {"uid", "s1"},
        {"status",
         {{"__typename", "FailedSplatStatus"},
          {"error", "ShadowBakeFailedSplatError"},
          {"message", "m"},
          {"stack_trace", "at x"}}}}},
      {"failed status with a null trace",
       splatWith({{"__typename", "FailedSplatStatus"}, {"error", "TimeoutSplatError"}, {"stack_trace", nullptr}}),
       {{"__typename", "Splat"},
        {"uid", "s1"},
        {"status", {{"__typename", "FailedSplatStatus"}, {"error", "TimeoutSplatError"}}}}},
      {"artifacts: known, unknown and untyped artifact types",
       Json{{"__typename", "Splat"},
            {"uid", "s1"},
            {"status", queued},
            {"artifacts",
             {artifact("GaussianSplatSplatArtifactType"), artifact("MeshSplatArtifactType"),
              [] {
                // Replaces the whole artifact_type with an object that has no type name. The
                // fallback then supplies "SplatArtifactType" and drops the message, as the third
                // expected artifact shows.
                Json a = artifact("");
                a["artifact_type"] = {{"message", "m"}};
                return a;
              }()}}},
       {{"__typename", "Splat"},
        {"uid", "s1"},
        {"status", queued},
        {"artifacts",
         {writtenArtifact("GaussianSplatSplatArtifactType"), writtenArtifact("MeshSplatArtifactType"),
          writtenArtifact("SplatArtifactType")}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Texts are compared instead of JSON values because JSON equality treats 1 and 1.0 as the same
    // number. The dump tells them apart, so the case with positions 1, 2, 3 really checks that
    // they come back as 1.0, 2.0, 3.0, and the key order is compared too.
    const Json out = written(GetParam(), c.in);
    EXPECT_EQ(out.dump(), c.out.dump());
    // What was written reads back and writes the same (records holding NaN are never equal).
    EXPECT_EQ(written(GetParam(), out).dump(), out.dump());
  }
}

TEST_P(SplatTree, MissingRequiredValuesFailTheWholeRead) {
  const Tree& t = GetParam();
  // Nested record names are formed by appending to this one. For the fragment root, the failed
  // status is "GSplatData_status__asFailedSplatStatus" and an artifact is "GSplatData_artifacts".
  const std::string splat = t.splatKind;
  struct Case {
    const char* what;
    Json in;
    // The record and field that the error text must name, which is the innermost place where the
    // value is missing and not the root.
    std::string record, field;
  };
  // These two artifacts differ from a readable one in a single field, one by an absent key and the
  // other by an explicit null. Both must fail alike, since a null for a required field counts as
  // missing.
  Json noChecksum = artifact("ShadowPlaneSplatArtifactType");
  noChecksum.erase("checksum");
  Json nullUrl = artifact("ShadowPlaneSplatArtifactType");
  nullUrl["download_url"] = nullptr;
  const Json queued = {{"__typename", "QueuedSplatStatus"}};
  const Case cases[] = {
      {"no uid", Json{{"status", queued}}, splat, "uid"},
      {"no status", Json{{"uid", "s1"}}, splat, "status"},
      {"failed status without error", splatWith({{"__typename", "FailedSplatStatus"}}),
       splat + "_status__asFailedSplatStatus", "error"},
      {"artifact without checksum", Json{{"uid", "s1"}, {"status", queued}, {"artifacts", {noChecksum}}},
       splat + "_artifacts", "checksum"},
      {"artifact with a null download url", Json{{"uid", "s1"}, {"status", queued}, {"artifacts", {nullUrl}}},
       splat + "_artifacts", "download_url"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // Without the ADD_FAILURE after it, a read that wrongly succeeded would leave the test
      // green, because the checks sit in the handler.
      read(t, c.in);
      ADD_FAILURE() << "read succeeded";
    } catch (const DeserializationError& e) {
      // The kind is that of the outermost result, however deep the missing value lies: an artifact
      // without a checksum is still reported under the root's wire name.
      EXPECT_EQ(e.kind(), t.kind);
      const std::string expected =
          "Tried to construct class \"" + c.record + "\" with null for non-nullable field \"" + c.field + "\".";
      // A substring search is used because outer levels may add their own text around the
      // innermost message.
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
}

TEST_P(SplatTree, UnreadableValuesFailTheWholeRead) {
  const Tree& t = GetParam();
  // In order: an error name outside the enum, a string among the position numbers, a string where
  // the rotation list belongs, and a number as uid. The error enum has no fallback, unlike the
  // status types, so an unknown name there fails the read and is not kept.
  const Json bad[] = {
      splatWith({{"__typename", "FailedSplatStatus"}, {"error", "OutOfMemorySplatError"}}),
      splatWith({{"__typename", "DefaultSplatStatus"}, {"scene_extras", {{"camera_start", {{"position", {1, "x"}}}}}}}),
      splatWith({{"__typename", "DefaultSplatStatus"}, {"scene_extras", {{"camera_start", {{"rotation", "0,0,0"}}}}}}),
      Json{{"uid", 7}, {"status", {{"__typename", "QueuedSplatStatus"}}}},
  };
  for (const auto& in : bad) EXPECT_THROW(read(t, in), DeserializationError) << in.dump();
}

TEST_P(SplatTree, StatusVariantsAreTheStatusFragments) {
  const Tree& t = GetParam();
  // Reads a splat with the given status and returns that status through the shared GSplat
  // interface, whichever root is being tested.
  auto statusOf = [&](Json status) -> const GSplat_status& {
    // The returned reference points into this record, so the record has to outlive the call. The
    // next call replaces it, and a reference from an earlier call must not be used after that;
    // each block below finishes with its status before asking for another.
    static RecordPtr keep;
    keep = read(t, splatWith(std::move(status)));
    const RecordData* splat = keep.get();
    // Field 0 of a mutation result is its type name and field 1 the root object, so this index
    // depends on the record's field order. std::get throws if the field does not hold a record.
    if (*t.rootField) splat = std::get<RecordPtr>(keep->fields()[1].v).get();
    // Casting to a reference throws std::bad_cast if the root's splat does not implement GSplat,
    // which fails the test at once.
    return dynamic_cast<const GSplat&>(*splat).status();
  };
  const auto& failed = statusOf({{"__typename", "FailedSplatStatus"}, {"error", "UnknownSplatError"}});
  // The variant is recognised by the fragment interface it implements. The ASSERT has to come
  // before the use of the pointer, since a failed cast gives null, and the later cast to another
  // status checks that a variant does not answer to a foreign interface.
  const auto* f = dynamic_cast<const GFailedSplatStatus*>(&failed);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->error(), GSplatErrorType::UnknownSplatError);
  EXPECT_EQ(dynamic_cast<const GQueuedSplatStatus*>(&failed), nullptr);

  const auto& reprocess = statusOf({{"__typename", "ReprocessQueuedSplatStatus"}, {"message", "m"}});
  const auto* r = dynamic_cast<const GReprocessQueuedSplatStatus*>(&reprocess);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->message(), "m");

  // No message is given here, which is allowed for a default status.
  const auto& def =
      statusOf({{"__typename", "DefaultSplatStatus"},
                {"scene_extras", {{"camera_start", {{"position", {1, 2, 3}}, {"rotation", {0, 0, 0, 1}}}}}}});
  const auto* d = dynamic_cast<const GDefaultSplatStatus*>(&def);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->G__typename(), "DefaultSplatStatus");

  // The fallback keeps the name it was sent but implements neither of the status interfaces tried
  // here, so code that branches on the casts must also deal with a status that matches none.
  const auto& other = statusOf({{"__typename", "ArchivedSplatStatus"}});
  EXPECT_EQ(other.G__typename(), "ArchivedSplatStatus");
  EXPECT_EQ(dynamic_cast<const GQueuedSplatStatus*>(&other), nullptr);
  EXPECT_EQ(dynamic_cast<const GDefaultSplatStatus*>(&other), nullptr);
}

// The wire name serves as the suffix of the test name. It suits that because GoogleTest wants
// suffixes that are unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Roots, SplatTree, testing::ValuesIn(kTrees),
                         [](const testing::TestParamInfo<Tree>& i) { return std::string(i.param.kind); });

// Both mutations get the same splat under their own root key, so any difference below the root
// would come from the records themselves.
TEST(SplatRecords, RootPresetsAndTheTwinsAgree) {
  const Json splat = splatWith({{"__typename", "QueuedSplatStatus"}, {"message", "m"}});
  auto generated = GGenerateSplatData::fromJson({{"generateSplat", splat}});
  auto regenerated = GRegenerateSplatData::fromJson({{"regenerateSplat", splat}});
  EXPECT_EQ(generated->G__typename(), "Mutation");
  EXPECT_EQ(generated->generateSplat().G__typename(), "Splat");
  EXPECT_EQ(generated->toJson().at("generateSplat"), regenerated->toJson().at("regenerateSplat"));
  // The two splats are different classes, so they are compared through the GSplat interface that
  // both implement.
  const GSplat& a = generated->generateSplat();
  const GSplat& b = regenerated->regenerateSplat();
  EXPECT_EQ(a.uid(), b.uid());
  EXPECT_EQ(a.status().G__typename(), b.status().G__typename());

  // Without the root field, the splat is built from presets and lacks its uid.
  try {
    GGenerateSplatData::fromJson(Json::object());
    ADD_FAILURE();
  } catch (const DeserializationError& e) {
    EXPECT_NE(std::string(e.what()).find("nested builder for field \"generateSplat\""), std::string::npos) << e.what();
    // The missing uid lies one level below the field named above, so both names have to appear in
    // the one message.
    EXPECT_NE(std::string(e.what()).find("\"uid\""), std::string::npos) << e.what();
  }
}

TEST(SplatRecords, ArtifactFragmentsReadAndWrite) {
  auto a = GSplatArtifactData::fromJson(artifact("GaussianSplatSplatArtifactType"));
  EXPECT_EQ(a->G__typename(), "SplatArtifact");
  // The exact variant class is checked first with as, then the fragment interface on the next
  // line, since callers may select by either.
  ASSERT_NE(a->artifact_type().as<GSplatArtifactData_artifact_type__asGaussianSplatSplatArtifactType>(), nullptr);
  EXPECT_NE(dynamic_cast<const GGaussianSplatSplatArtifactType*>(&a->artifact_type()), nullptr);
  EXPECT_EQ(keysOf(a->toJson()), (std::vector<std::string>{"__typename", "artifact_type", "download_url",
                                                           "download_expire", "checksum", "created_at"}));
  // A null message leaves no key, the unselected "extra" is dropped, and the type name comes from
  // the preset, so a single key remains.
  auto member = GTrainingDataZstSplatArtifactTypeData::fromJson({{"message", nullptr}, {"extra", 1}});
  EXPECT_EQ(member->toJson(), Json({{"__typename", "TrainingDataZstSplatArtifactType"}}));
  auto queued = GQueuedSplatStatusData::fromJson({{"__typename", "QueuedSplatStatus"}, {"message", "m"}, {"x", 1}});
  EXPECT_EQ(queued->toJson(), Json({{"__typename", "QueuedSplatStatus"}, {"message", "m"}}));
  // The type name read replaces the preset unchecked.
  EXPECT_EQ(GQueuedSplatStatusData::fromJson({{"__typename", "RenderingSplatStatus"}})->G__typename(),
            "RenderingSplatStatus");
  // Only a message is given, yet scene_extras is written as well, and ahead of it: the nested
  // object is built from its presets with an empty position list.
  auto def = GDefaultSplatStatusData::fromJson({{"message", "m"}});
  EXPECT_EQ(keysOf(def->toJson()), (std::vector<std::string>{"__typename", "scene_extras", "message"}));
  EXPECT_TRUE(def->scene_extras().camera_start().position().empty());
}

TEST(SplatRecords, FragmentVariablesAreEmptyAndEqual) {
  // Keys are ignored and not rejected, so a variables record without fields reads from any object
  // and writes an empty one.
  EXPECT_EQ(GSplatVars::fromJson({{"anything", 1}})->toJson(), Json::object());
  EXPECT_EQ(*GFailedSplatStatusVars::fromJson(Json::object()), *GFailedSplatStatusVarsBuilder().build());
  EXPECT_EQ(GSplatArtifactVars::fromJson(Json::object())->toJson(), Json::object());
}

// The order is checked and the tests slice this list by position: index 0 is the splat, 1 to 10
// are the statuses, and 11 to 15 the artifact and its types. Adding or moving a name means
// adjusting the offsets used below.
const std::vector<std::string> kSplatDefinitions = {"Splat",
                                                    "DefaultSplatStatus",
                                                    "QueuedSplatStatus",
                                                    "ReprocessQueuedSplatStatus",
                                                    "RenderingSplatStatus",
                                                    "QueuedForTrainingDataPreparationSplatStatus",
                                                    "PreparingTrainingDataSplatStatus",
                                                    "QueuedForSplatGenerationSplatStatus",
                                                    "GeneratingSplatStatus",
                                                    "FailedSplatStatus",
                                                    "CancelledSplatStatus",
                                                    "SplatArtifact",
                                                    "GaussianSplatSplatArtifactType",
                                                    "ShadowPlaneSplatArtifactType",
                                                    "TrainingDataZstSplatArtifactType",
                                                    "CheckpointResultZstSplatArtifactType"};

TEST(SplatRecords, StoredDocumentsFollowTheirFiles) {
  auto splat = GSplatReqBuilder().set_idFields(Json{{"uid", "s1"}}).build();
  // The splat's document holds all sixteen definitions, its own first, because it needs the status
  // and artifact fragments as well.
  EXPECT_EQ(definitionNames(splat->document().document), kSplatDefinitions);
  EXPECT_EQ(splat->fragmentName(), "Splat");

  // Every fragment of one file shares that file's document.
  auto cancelled = GCancelledSplatStatusReqBuilder().set_idFields(Json::object()).build();
  auto def = GDefaultSplatStatusReqBuilder().set_idFields(Json::object()).build();
  // Begin + 1 up to but not including begin + 11 gives the ten status names, from
  // DefaultSplatStatus to CancelledSplatStatus.
  EXPECT_EQ(definitionNames(cancelled->document().document),
            std::vector<std::string>(kSplatDefinitions.begin() + 1, kSplatDefinitions.begin() + 11));
  EXPECT_EQ(cancelled->document().document, def->document().document);
  EXPECT_EQ(cancelled->fragmentName(), "CancelledSplatStatus");
  // Asking for one artifact type brings the whole group from index 11 onward, five definitions
  // starting with SplatArtifact.
  auto shadow = GShadowPlaneSplatArtifactTypeReqBuilder().set_idFields(Json::object()).build();
  EXPECT_EQ(definitionNames(shadow->document().document),
            std::vector<std::string>(kSplatDefinitions.begin() + 11, kSplatDefinitions.end()));

  // A fragment request without identifying fields does not build.
  EXPECT_THROW(GSplatArtifactReqBuilder().build(), NullFieldError);
  // A parsed document has no JSON form.
  EXPECT_THROW(splat->toJson(), NoSerializerError);
}

// Returns the file's whole text. If the file cannot be opened the result is empty, which then
// shows up as a failed comparison, as the text compared with it ends in a newline and is never
// empty.
std::string golden(const char* name) {
  std::ifstream in(std::string(VORLANE_TEST_DATA_DIR) + "/gql/composables/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SplatRecords, MutationRequestsCarryTheirDocumentsAndInputs) {
  auto gen = GGenerateSplatReqBuilder()
                 .update([](GGenerateSplatReqBuilder& b) { b.vars().generate_splat_in().set_composable_uid("c1"); })
                 .build();
  EXPECT_EQ(gen->operation().operationName, "GenerateSplat");
  std::vector<std::string> genDefs = {"GenerateSplat"};
  // The operation comes first and the fragments follow in the order of the splat's own document,
  // seventeen definitions in all.
  genDefs.insert(genDefs.end(), kSplatDefinitions.begin(), kSplatDefinitions.end());
  EXPECT_EQ(definitionNames(gen->operation().document), genDefs);
  // The printer's text has no final newline while the stored file ends in one, so it is added
  // before comparing.
  EXPECT_EQ(graphql::print(gen->operation().document) + "\n", golden("generate_splat.graphql"));
  const Json json = gen->toJson();
  EXPECT_EQ(keysOf(json), (std::vector<std::string>{"vars", "operation", "executeOnListen"}));
  EXPECT_EQ(json.at("vars"), Json({{"generate_splat_in", {{"composable_uid", "c1"}}}}));
  EXPECT_EQ(json.at("executeOnListen"), true);

  auto regen = GRegenerateSplatReqBuilder()
                   .update([](GRegenerateSplatReqBuilder& b) {
                     // The flag is set to false on purpose: the expected variables below contain
                     // it, so false counts as a value and is not mistaken for an unset field.
                     b.vars().regenerate_splat_in().set_composable_uid("c1").set_rerender(false);
                   })
                   .build();
  EXPECT_EQ(regen->toJson().at("vars"),
            Json({{"regenerate_splat_in", {{"composable_uid", "c1"}, {"rerender", false}}}}));
  EXPECT_EQ(graphql::print(regen->operation().document) + "\n", golden("regenerate_splat.graphql"));

  // An input without its flag fails in the variables, named through the request.
  try {
    // The same request without set_rerender does not build, as the flag has no default that could
    // stand in for it.
    GRegenerateSplatReqBuilder()
        .update([](GRegenerateSplatReqBuilder& b) { b.vars().regenerate_splat_in().set_composable_uid("c1"); })
        .build();
    ADD_FAILURE();
  } catch (const NestedFieldError& e) {
    // The exception names only the outermost step, the request and its vars field. The deeper
    // names, the input and then the flag, are found in its message.
    EXPECT_EQ(e.record(), "GRegenerateSplatReq");
    EXPECT_EQ(e.field(), "vars");
    EXPECT_NE(std::string(e.what()).find("\"regenerate_splat_in\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("\"rerender\""), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace vorlane::gql
