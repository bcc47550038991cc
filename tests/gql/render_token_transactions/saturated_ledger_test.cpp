// Full ledger entries, in the fragment's records and in the items of the ledger query: their
// creators, render and take, the unions those carry, the failure chains of reading and building,
// and the query's variables, request and stored document.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "gql/render_token_transactions.h"
#include "gql/render_token_transactions/get_render_token_transactions.h"
#include "gql/render_token_transactions/render_token_transaction_base.h"
#include "lib/graphql/printer.h"
#include "tests/support/gql_records.h"

namespace vorlane::gql {
namespace {

using namespace testing_support;

// The two copies of the entry shape: the fragment's records and the query item's.
const std::string kCopies[] = {"GRenderTokenTransactionSaturatedData",
                               "GGetRenderTokenTransactionsData_getRenderTokenTransactions"};

// Holds the fields a creator cannot do without; name and picture are left for tests to add.
Json creator() { return {{"id", 7}, {"uid", "c7"}, {"username", "ana"}}; }

// The smallest entry that reads: render and take_peek are optional and absent. Both creators have
// equal values, which later shows that their classes, not their contents, keep them apart.
Json entry() {
  return {{"uid", "e1"},
          {"amount", -3},
          {"transaction_type", {{"__typename", "TransferTokenTransactionType"}, {"transfer_reason", "gift"}}},
          {"created_at", "t0"},
          {"from_creator", creator()},
          {"to_creator", creator()}};
}

// owner_id is not a field of the render and must vanish on writing. Nine rendered frames out of
// three pass, since the two numbers are not checked against each other.
Json render() {
  return {{"uid", "r1"},
          {"content_version", 2},
          {"render_type", {{"__typename", "VideoRenderType"}, {"frame_start", 1}, {"frame_end", 250}}},
          {"status", {{"__typename", "RenderingRenderStatus"}, {"rendered_frames", 9}, {"total_frames", 3}}},
          {"created_at", "t1"},
          {"updated_at", "t2"},
          {"owner_id", 4}};
}

// Ten keys without a type name; writing adds "__typename", hence the eleven keys counted later.
// "INF" is the text form of an infinite ratio.
Json takePeek() {
  return {{"id", 5},
          {"uid", "k5"},
          {"content_version", 1},
          {"sequence_number", 0},
          {"created_at", "a"},
          {"updated_at", "b"},
          {"nested_updated_at", "c"},
          {"status", {{"__typename", "FailedTakeStatus"}, {"error", "boom"}}},
          {"aspect_ratio_as_fraction", "INF"},
          {"take_type_key", "video"}};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each copy is rewritten twice: first the smallest entry with a null optional field and an unknown
// key, both of which disappear, then a full entry with its optional parts.
TEST(SaturatedLedger, EntriesWriteRequiredKeysFirstAndDropUnknownOnes) {
  for (const auto& kind : kCopies) {
    SCOPED_TRACE(kind);
    Json in = entry();
    in["take_peek"] = nullptr;
    in["note"] = "skipped";
    Json out = rewritten(kind, in);
    EXPECT_EQ(keysOf(out), (std::vector<std::string>{"__typename", "uid", "amount", "transaction_type", "created_at",
                                                     "from_creator", "to_creator"}));
    EXPECT_EQ(out.at("__typename"), "RenderTokenTransactionSaturated");
    EXPECT_EQ(out.at("from_creator"),
              (Json{{"__typename", "CreatorBase"}, {"id", 7}, {"uid", "c7"}, {"username", "ana"}}));

    in = entry();
    // A type name given in the input replaces the preset even when it is unknown, and the entry's
    // fields are still read.
    in["__typename"] = "SomethingElse";
    in["render"] = render();
    in["take_peek"] = takePeek();
    in["from_creator"]["name"] = "Ana";
    in["from_creator"]["email"] = "skipped";
    in["from_creator"]["profile_picture_download_url"] = "p";
    in["to_creator"]["name"] = nullptr;
    out = rewritten(kind, in);
    EXPECT_EQ(keysOf(out.at("to_creator")), (std::vector<std::string>{"__typename", "id", "uid", "username"}));
    // toString places name and the picture before username, while the JSON further down puts the
    // required keys first, so the two orders have to be kept separately.
    EXPECT_EQ(readKind(kind + "_from_creator", in["from_creator"])->toString(),
              kind +
                  "_from_creator {\n  G__typename=CreatorBase,\n  id=7,\n  uid=c7,\n  name=Ana,\n"
                  "  profile_picture_download_url=p,\n  username=ana,\n}");
    EXPECT_EQ(out.at("__typename"), "SomethingElse");
    EXPECT_EQ(keysOf(out.at("from_creator")), (std::vector<std::string>{"__typename", "id", "uid", "username", "name",
                                                                        "profile_picture_download_url"}));
    EXPECT_EQ(keysOf(out.at("render")), (std::vector<std::string>{"__typename", "uid", "content_version", "render_type",
                                                                  "status", "created_at", "updated_at"}));
    EXPECT_EQ(keysOf(out.at("render").at("status")),
              (std::vector<std::string>{"__typename", "rendered_frames", "total_frames"}));
    EXPECT_EQ(keysOf(out.at("take_peek")).size(), 11u);
    EXPECT_EQ(out.at("take_peek").at("aspect_ratio_as_fraction"), "INF");
    EXPECT_EQ(out.at("take_peek").at("status"), (Json{{"__typename", "FailedTakeStatus"}, {"error", "boom"}}));
    // Rewriting loses nothing the record holds: reading the output gives a record equal to the one
    // read from the input, although the unknown keys are gone.
    EXPECT_EQ(*readKind(kind, out), *readKind(kind, in));
  }
}

TEST(SaturatedLedger, NestedUnionsChooseByTypeNameAndFallBack) {
  struct Case {
    const char* path;  // member path below the entry
    Json in;
    Json written;  // null: reading fails
    const char* missing = "";
  };
  // An exact match of the type name picks the class and its fields. A name that matches none,
  // including "renderingRenderStatus" with its small first letter, is kept but its fields are
  // dropped. A null or absent name becomes the base name, such as "RenderStatus". Zero counts as a
  // value: with rendered_frames 0 the failure is about total_frames.
  const Case cases[] = {
      {"render.status",
       {{"stack_trace", "s"}, {"message", "m"}, {"error", "e"}, {"__typename", "FailedRenderStatus"}},
       {{"__typename", "FailedRenderStatus"}, {"error", "e"}, {"message", "m"}, {"stack_trace", "s"}}},
      {"render.status",
       {{"__typename", "QueuedForPreparationRenderStatus"}},
       {{"__typename", "QueuedForPreparationRenderStatus"}}},
      {"render.status",
       {{"__typename", "DeletedRenderStatus"}, {"error", "x"}},
       {{"__typename", "DeletedRenderStatus"}}},
      {"render.status",
       {{"__typename", "BuildingRenderStatus"}, {"rendered_frames", 1}},
       {{"__typename", "BuildingRenderStatus"}}},
      {"render.status",
       {{"__typename", "renderingRenderStatus"}, {"message", "m"}},
       {{"__typename", "renderingRenderStatus"}}},
      {"render.status", {{"__typename", "RenderStatus"}}, {{"__typename", "RenderStatus"}}},
      {"render.status", {{"__typename", nullptr}, {"message", "m"}}, {{"__typename", "RenderStatus"}}},
      {"render.status", {{"__typename", "RenderingRenderStatus"}, {"rendered_frames", 0}}, nullptr, "total_frames"},
      {"render.status", {{"__typename", "FailedRenderStatus"}, {"error", nullptr}}, nullptr, "error"},
      {"render.render_type",
       {{"__typename", "StillRenderType"}, {"frame_index", 0}, {"frame_end", 3}},
       {{"__typename", "StillRenderType"}, {"frame_index", 0}}},
      {"render.render_type",
       {{"__typename", "SplatRenderType"}, {"frame_index", 1}},
       {{"__typename", "SplatRenderType"}}},
      {"render.render_type", Json::object(), {{"__typename", "RenderType"}}},
      {"render.render_type", {{"__typename", "VideoRenderType"}, {"frame_index", 1}}, nullptr, "frame_start"},
      {"take_peek.status", {{"__typename", "Unheard"}, {"message", "m"}}, {{"__typename", "Unheard"}}},
      {"take_peek.status", Json::object(), {{"__typename", "TakeStatus"}}},
      {"take_peek.status", {{"__typename", "FailedTakeStatus"}}, nullptr, "error"},
      {"transaction_type", {{"__typename", "MintTokenTransactionType"}, {"burn_reason", "b"}}, nullptr, "mint_reason"},
      {"transaction_type", {{"transfer_reason", "r"}}, {{"__typename", "TokenTransactionType"}}},
  };
  for (const auto& kind : kCopies) {
    for (const auto& c : cases) {
      SCOPED_TRACE(kind + " " + c.path + " " + c.in.dump());
      Json in = entry();
      in["render"] = render();
      in["take_peek"] = takePeek();
      const std::string path = c.path;
      const auto dot = path.find('.');
      // A path has at most one dot: "render.status" is split into "render" and "status", while
      // "transaction_type" is used whole. The reference points into the input, so the next
      // assignment changes it in place.
      Json& slot = dot == std::string::npos ? in[path] : in[path.substr(0, dot)][path.substr(dot + 1)];
      slot = c.in;
      // A null expectation marks a case that must fail, and the message has to name both the field
      // and the union's class.
      if (c.written.is_null()) {
        const std::string failure = readFailure(kind, in);
        EXPECT_TRUE(contains(failure, "non-nullable field \"" + std::string(c.missing) + "\"")) << failure;
        // The union's class of this copy is the one named.
        std::string unionKind = kind + "_" + path;
        // Turns the dot into an underscore. For "render.status" the dot is at 6, so here it sits
        // at that offset after the prefix and the joining underscore, giving a name that ends in
        // "_render_status".
        if (dot != std::string::npos) unionKind[kind.size() + 1 + dot] = '_';
        EXPECT_TRUE(contains(failure, unionKind)) << failure;
        continue;
      }
      Json out = rewritten(kind, in);
      const Json& got = dot == std::string::npos ? out.at(path) : out.at(path.substr(0, dot)).at(path.substr(dot + 1));
      EXPECT_EQ(got, c.written);
    }
  }
}

TEST(SaturatedLedger, FailureChainsNameTheFirstFailingMember) {
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
    std::vector<std::string> parts;  // texts the failure holds, with %s for the copy's prefix
    bool nested;                     // whether the entry reports a nested-field error
  };
  // An absent creator fails in the entry's nested builder, at its first field "id"; a creator that
  // is present but incomplete fails while being read, under its own class. Nested builders run
  // before the entry's own fields are checked, so losing both uid and to_creator reports
  // to_creator. 1 shifted by 63 is 9223372036854775808, one more than a signed 64-bit integer can
  // hold.
  const Case cases[] = {
      {"no from_creator",
       [](Json& j) { j.erase("from_creator"); },
       {"%s\" but nested builder for field \"from_creator\"",
        "%s_from_creator\" with null for non-nullable field \"id\""},
       true},
      {"creator without username",
       [](Json& j) { j["from_creator"].erase("username"); },
       {"Deserializing to '%s_from_creator'", "%s_from_creator\" with null for non-nullable field \"username\""},
       false},
      {"no uid and no to_creator",
       [](Json& j) { j.erase("uid"), j.erase("to_creator"); },
       {"%s\" but nested builder for field \"to_creator\""},
       true},
      {"no uid", [](Json& j) { j.erase("uid"); }, {"%s\" with null for non-nullable field \"uid\""}, false},
      {"render without uid",
       [](Json& j) { j["render"] = render(), j["render"]["uid"] = nullptr; },
       {"Deserializing to '%s_render'", "%s_render\" with null for non-nullable field \"uid\""},
       false},
      {"take without take_type_key",
       [](Json& j) { j["take_peek"] = takePeek(), j["take_peek"].erase("take_type_key"); },
       {"%s_take_peek\" with null for non-nullable field \"take_type_key\""},
       false},
      {"amount as text", [](Json& j) { j["amount"] = "3"; }, {"Expected an integer, found a string"}, false},
      {"amount past the 64-bit range",
       [](Json& j) { j["amount"] = uint64_t(1) << 63; },
       {"Expected an integer"},
       false},
      {"render as a list", [](Json& j) { j["render"] = Json::array(); }, {"Expected an object, found an array"}, false},
  };
  for (const auto& kind : kCopies) {
    for (const auto& c : cases) {
      SCOPED_TRACE(kind + ": " + c.what);
      Json in = entry();
      c.change(in);
      const std::string failure = readFailure(kind, in);
      // rfind with position 0 matches at the start or nowhere, so this tests a prefix.
      ASSERT_EQ(failure.rfind("Deserializing to '" + kind + "' failed due to: ", 0), 0u) << failure;
      // Taken by value: the placeholder is replaced in a copy, since the same parts serve the
      // other record copy too. One replacement is enough, as no part has more than one "%s".
      for (std::string part : c.parts) {
        if (auto at = part.find("%s"); at != std::string::npos) part.replace(at, 2, kind);
        EXPECT_TRUE(contains(failure, part)) << failure;
      }
      EXPECT_EQ(contains(failure, "nested builder"), c.nested) << failure;
    }
  }
}

// One builder is used throughout: a failed build leaves its values in place, and each step adds
// what the last error asked for.
TEST(SaturatedLedger, BuildersReportTheCreatorBeforeTheEntry) {
  GRenderTokenTransactionSaturatedDataBuilder b;
  b.set_amount(1).set_created_at("t").set_transaction_type(
      GRenderTokenTransactionSaturatedData_transaction_type__asBurnTokenTransactionType::create(
          [](auto& t) { t.set_burn_reason("r"); }));
  // Completes the recipient, leaving the sender and the uid unset. Either would fail the build;
  // the sender is reported first.
  b.to_creator().set_id(1).set_uid("u").set_username("n");
  try {
    b.build();
    FAIL() << "built without a sender";
  } catch (const NestedFieldError& e) {
    EXPECT_EQ(e.field(), "from_creator");
    EXPECT_TRUE(contains(e.what(), nullField("GRenderTokenTransactionSaturatedData_from_creator", "id")));
  }
  b.from_creator().set_id(2).set_uid("v").set_username("m");
  try {
    b.build();
    FAIL() << "built without a uid";
  } catch (const NullFieldError& e) {
    EXPECT_EQ(e.what(), nullField("GRenderTokenTransactionSaturatedData", "uid"));
  }
  // The optional parts were not touched, and reading them gives null pointers instead of empty
  // records.
  auto built = b.set_uid("e").build();
  EXPECT_EQ(built->render(), nullptr);
  EXPECT_EQ(built->take_peek(), nullptr);
  // A record the union cannot write under its type name.
  auto lying = GRenderTokenTransactionSaturatedData_render_status__asDefaultRenderStatus::create(
      [](auto& s) { s.set_G__typename("FailedRenderStatus"); });
  // Fills the six fields of the render, so the exception can be put down to the status, whose
  // class is the default one but whose type name claims a failed render.
  b.render()
      .set_uid("r")
      .set_content_version(1)
      .set_created_at("a")
      .set_updated_at("b")
      .set_status(lying)
      .set_render_type(GRenderTokenTransactionSaturatedData_render_render_type__base::create());
  EXPECT_THROW(b.build()->toJson(), JsonTypeError);
}

TEST(SaturatedLedger, CopiesNeverCompareEqual) {
  Json in = entry();
  in["render"] = render();
  in["take_peek"] = takePeek();
  auto fragment = readKind(kCopies[0], in);
  auto item = readKind(kCopies[1], in);
  EXPECT_FALSE(*fragment == *item);
  // Within one class, a record survives a round trip through JSON with both its equality and its
  // hash intact.
  EXPECT_EQ(*fragment, *readKind(kCopies[0], fragment->toJson()));
  EXPECT_EQ(fragment->hash(), readKind(kCopies[0], fragment->toJson())->hash());
  // The two creator fields of one copy are distinct classes too.
  const auto& f = static_cast<const GRenderTokenTransactionSaturatedData&>(*fragment);
  // The casts select RecordData's comparison, which tells the classes apart even though both
  // creators hold the same values.
  EXPECT_FALSE(static_cast<const RecordData&>(f.from_creator()) == static_cast<const RecordData&>(f.to_creator()));
  EXPECT_EQ(f.take_peek()->aspect_ratio_as_fraction(), INFINITY);
  // Readers written against the fragment's interfaces see both copies alike.
  const auto& viaItem = dynamic_cast<const GRenderTokenTransactionSaturated&>(*item);
  EXPECT_EQ(viaItem.render()->uid(), f.render()->uid());
  EXPECT_NE(dynamic_cast<const GTakePeek*>(viaItem.take_peek()), nullptr);
  EXPECT_EQ(dynamic_cast<const GRenderTokenTransactionBase*>(&viaItem), nullptr)
      << "the fields are repeated, not spread";
}

TEST(SaturatedLedger, FragmentRequestNeedsOnlyItsIdFields) {
  auto req = GRenderTokenTransactionSaturatedReq::create([](auto& b) { b.set_idFields(Json{{"uid", "e1"}}); });
  EXPECT_EQ(req->fragmentName(), "RenderTokenTransactionSaturated");
  const auto names = definitionNames(req->document().document);
  ASSERT_EQ(names.size(), 33u);
  // The fragment itself leads and CreatorBase follows; the other 31 definitions are just counted.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 2),
            (std::vector<std::string>{"RenderTokenTransactionSaturated", "CreatorBase"}));
  // The request can be built and can give its document, but writing it as JSON fails for want of a
  // serializer, unlike the query's request in the last test.
  EXPECT_THROW(req->toJson(), NoSerializerError);
  try {
    GRenderTokenTransactionSaturatedReq::create();
    FAIL() << "built without idFields";
  } catch (const NullFieldError& e) {
    EXPECT_EQ(e.what(), nullField("GRenderTokenTransactionSaturatedReq", "idFields"));
  }
}

// A file that cannot be read gives an empty string, so the comparison with the printed document
// fails instead of passing unnoticed.
std::string golden(const std::string& name) {
  std::ifstream in(std::string(VORLANE_TEST_DATA_DIR) + "/gql/render_token_transactions/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LedgerQuery, VariablesWriteTheFilterAlwaysAndPagingWhenSet) {
  struct Case {
    Json in, written;
  };
  // The filter is written even when it is empty. Paging keys follow the input: 0 is written
  // because it is a value, while null is treated like an absent key.
  const Case cases[] = {
      {Json::object(), {{"feed_filter", Json::object()}}},
      {{{"limit", 0}}, {{"feed_filter", Json::object()}, {"limit", 0}}},
      {{{"skip", nullptr}, {"limit", nullptr}, {"feed_filter", {{"take_uid", "k"}}}},
       {{"feed_filter", {{"take_uid", "k"}}}}},
      {{{"limit", 5}, {"skip", 0}, {"feed_filter", {{"take_uid", "k"}, {"render_uid", "r"}}}},
       {{"feed_filter", {{"render_uid", "r"}, {"take_uid", "k"}}}, {"skip", 0}, {"limit", 5}}},
  };
  for (const auto& c : cases) EXPECT_EQ(rewritten("GGetRenderTokenTransactionsVars", c.in), c.written) << c.in.dump();
  // Pins the exact hash of an empty filter, so a hash that varied between runs would fail here.
  EXPECT_EQ(GRenderTokenTransactionFeedFilterInput::create()->hash(), 138303491u);
}

TEST(LedgerQuery, RequestSendsTheStoredDocumentAndReadsPages) {
  // Nothing has to be set, as the filter defaults to an empty one.
  auto req = GGetRenderTokenTransactionsReq::create();
  EXPECT_EQ(keysOf(req->toJson()), (std::vector<std::string>{"vars", "operation", "executeOnListen"}));
  EXPECT_EQ(req->operation().operationName, "GetRenderTokenTransactions");
  // The printed text lacks the final newline that the stored file has, so one is added before
  // comparing.
  EXPECT_EQ(graphql::print(req->operation().document) + "\n", golden("get_render_token_transactions.graphql"));
  EXPECT_EQ(definitionNames(req->operation().document).size(), 34u);
  EXPECT_EQ(req->execRequest().variables, (Json{{"feed_filter", Json::object()}}));
  EXPECT_EQ(*GGetRenderTokenTransactionsReq::fromJson(req->toJson()), *req);

  // An absent list and a null one both read as an empty list, which is then written out instead of
  // being left out.
  for (const Json& data : {Json::object(), Json{{"getRenderTokenTransactions", nullptr}}}) {
    auto page = req->parseData(data);
    EXPECT_EQ(page->G__typename(), "Query");
    EXPECT_TRUE(page->getRenderTokenTransactions().empty());
    EXPECT_EQ(page->toJson(), (Json{{"__typename", "Query"}, {"getRenderTokenTransactions", Json::array()}}));
  }
  Json second = entry();
  second["render"] = render();
  // A braced list whose first item is not a string becomes a JSON array, here of two entries.
  auto page = req->parseData({{"getRenderTokenTransactions", {entry(), second}}});
  ASSERT_EQ(page->getRenderTokenTransactions().size(), 2u);
  EXPECT_EQ(page->getRenderTokenTransactions()[1].render()->status().G__typename(), "RenderingRenderStatus");
  EXPECT_FALSE(page->getRenderTokenTransactions()[0] == page->getRenderTokenTransactions()[1]);
  // One bad item fails the whole page, naming the list.
  Json bad = entry();
  bad.erase("to_creator");
  const std::string failure =
      readFailure("GGetRenderTokenTransactionsData", {{"getRenderTokenTransactions", {entry(), bad}}});
  EXPECT_TRUE(
      contains(failure, nestedField("GGetRenderTokenTransactionsData_getRenderTokenTransactions", "to_creator")))
      << failure;
  // The list takes no null items, though the list itself may be null.
  EXPECT_THROW(req->parseData({{"getRenderTokenTransactions", {entry(), nullptr}}}), DeserializationError);
}

}  // namespace
}  // namespace vorlane::gql
