// Collection records: the full, base and feed forms with their unions, the composable summary
// of single-asset peeks, the queries and the membership mutations.

#include <gtest/gtest.h>

#include "gql/collections/add_collection_to_collection.h"
#include "gql/collections/add_composable_to_collection.h"
#include "gql/collections/collection_minimal.h"
#include "gql/collections/get_collection.h"
#include "gql/collections/get_collection_peek_feed.h"
#include "gql/collections/remove_collection_from_collection.h"
#include "gql/collections/remove_composable_from_collection.h"
#include "tests/support/gql_records.h"

namespace vorlane::gql {
namespace {

using namespace testing_support;

// Has no type name, so a test can see the writer add one.
const Json kOwner = {{"id", 7}, {"uid", "x1"}, {"username", "x2"}};

// Serves the full and the base form alike. The two unions are parameters because they vary between
// tests, while the remaining values are fixed and complete, so a test that wants a failure erases
// a field.
Json collection(Json status, Json type) {
  return {{"uid", "c1"},
          {"status", std::move(status)},
          {"collection_type", std::move(type)},
          {"created_at", "t1"},
          {"updated_at", "t2"},
          {"nested_updated_at", "t3"},
          {"in_default_collection", true},
          {"in_favourites_collection", false},
          {"owner", kOwner},
          {"composable_count", 3},
          {"collection_count", 0}};
}

// Every place that holds the collection unions: the full form, its query, and the base form
// with the four membership mutations.
struct Place {
  const char* kind;
  // Name of the field that wraps the record in a query or mutation result. It is empty where the
  // record is read directly.
  const char* rootField;
};
// The union test runs each of its five cases in these seven places, which makes 35 combinations.
const Place kPlaces[] = {{"GCollectionData", ""},
                         {"GGetCollectionData", "getCollection"},
                         {"GCollectionBaseData", ""},
                         {"GAddComposableToCollectionData", "addComposableToCollection"},
                         {"GRemoveComposableFromCollectionData", "removeComposableFromCollection"},
                         {"GAddCollectionToCollectionData", "addCollectionToCollection"},
                         {"GRemoveCollectionFromCollectionData", "removeCollectionFromCollection"}};

TEST(CollectionRecords, StatusAndTypeUnionsEverywhere) {
  struct Case {
    const char* what;
    Json status, type;
    // What must be written for the two inputs above; it differs from them where a field is dropped
    // or filled in.
    Json statusOut, typeOut;
  };
  // The status and the type are chosen independently, each by its own type name. A known name
  // keeps the fields of its variant, an unknown one keeps the name alone, and a missing one gives
  // CollectionStatus or CollectionType. In the third case both inputs are just a message, and both
  // messages are lost.
  const Case cases[] = {
      {"known variants keep their fields",
       {{"__typename", "PublicCollectionStatus"}, {"message", "m"}},
       {{"__typename", "PackCollectionType"},
        {"name", "n"},
        {"description", "d"},
        {"banner_image_download_url", "https://b"},
        {"banner_image_download_expire", "e"}},
       {{"__typename", "PublicCollectionStatus"}, {"message", "m"}},
       {{"__typename", "PackCollectionType"},
        {"name", "n"},
        {"description", "d"},
        {"banner_image_download_url", "https://b"},
        {"banner_image_download_expire", "e"}}},
      {"a shared status is not in the union and loses its message",
       {{"__typename", "SharedCollectionStatus"}, {"message", "m"}},
       {{"__typename", "DefaultCollectionType"}},
       {{"__typename", "SharedCollectionStatus"}},
       {{"__typename", "DefaultCollectionType"}}},
      {"no type names give the presets",
       {{"message", "m"}},
       {{"message", "m"}},
       {{"__typename", "CollectionStatus"}},
       {{"__typename", "CollectionType"}}},
      {"a carousel without order has an empty one, written before its name",
       {{"__typename", "PrivateCollectionStatus"}},
       {{"name", "n"}, {"__typename", "StoreCarouselCollectionType"}},
       {{"__typename", "PrivateCollectionStatus"}},
       {{"__typename", "StoreCarouselCollectionType"}, {"order", Json::array()}, {"name", "n"}}},
      {"carousel order keeps its entries in order",
       {{"__typename", "DeletedCollectionStatus"}},
       {{"__typename", "StoreCarouselCollectionType"}, {"order", {"b", "a", "c"}}, {"name", "n"}},
       {{"__typename", "DeletedCollectionStatus"}},
       {{"__typename", "StoreCarouselCollectionType"}, {"order", {"b", "a", "c"}}, {"name", "n"}}},
  };
  for (const auto& p : kPlaces) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(p.kind) + ": " + c.what);
      Json in = collection(c.status, c.type);
      // Tests the first character, which is the terminating zero for an empty name, so direct
      // records stay unwrapped.
      if (*p.rootField) in = Json{{p.rootField, in}};
      Json out = rewritten(p.kind, in);
      if (*p.rootField) out = out.at(p.rootField);
      EXPECT_EQ(out.at("status"), c.statusOut);
      EXPECT_EQ(out.at("collection_type"), c.typeOut);
      // Writing must settle after one pass: the output, read and written again, gives the same as
      // the input did. This covers filled-in values, such as a preset type name or an empty
      // carousel order, which have to read back as themselves.
      EXPECT_EQ(rewritten(p.kind, *p.rootField ? Json{{p.rootField, out}} : out), rewritten(p.kind, in));
    }
  }
}

TEST(CollectionRecords, FailuresNameTheRecordAndField) {
  // A pack with its description left out and its other values present, so the error can name one
  // field only.
  Json pack = collection({{"__typename", "PrivateCollectionStatus"}}, {{"__typename", "PackCollectionType"},
                                                                       {"name", "n"},
                                                                       {"banner_image_download_url", "u"},
                                                                       {"banner_image_download_expire", "e"}});
  // The message names the record of the chosen variant, not the collection around it, which shows
  // where in the tree the value is missing.
  EXPECT_NE(readFailure("GCollectionData", pack)
                .find("\"GCollectionData_collection_type__asPackCollectionType\" with null for non-nullable field "
                      "\"description\""),
            std::string::npos);
  // Without an owner the nested failure outranks the first missing field.
  Json noOwner = collection({{"__typename", "PrivateCollectionStatus"}}, {{"__typename", "DefaultCollectionType"}});
  noOwner.erase("owner");
  noOwner.erase("uid");
  const std::string failure = readFailure("GCollectionData", noOwner);
  EXPECT_NE(failure.find("\"GCollectionData\" but nested builder for field \"owner\""), std::string::npos) << failure;
  // The missing owner is reported through the first field it lacks itself. The quotes in the
  // search matter: without them id would also match the uid that was erased from the collection.
  EXPECT_NE(failure.find("\"id\""), std::string::npos) << failure;

  auto c = GCollectionData::fromJson(
      collection({{"__typename", "PrivateCollectionStatus"}}, {{"__typename", "FavouriteCollectionType"}}));
  // kOwner has three keys, and the written owner has the type name in front of them.
  EXPECT_EQ(keysOf(c->toJson().at("owner")), (std::vector<std::string>{"__typename", "id", "uid", "username"}));
  // The owner is reachable through the interface of the shared fragment, so code written for a
  // creator need not know which query delivered it.
  EXPECT_NE(dynamic_cast<const GCreatorBase*>(&c->owner()), nullptr);
  EXPECT_NE(dynamic_cast<const GFavouriteCollectionType*>(&c->collection_type()), nullptr);
  // Both sides are dereferenced, so the comparison is between the values of two separate records
  // and not between their addresses.
  EXPECT_EQ(*GCollectionData::fromJson(c->toJson()), *c);
}

// A summary with its required values and two optional ones: the current version and the licence.
// The updating version is left out on purpose for the null check in the feed test. The tags are a
// list holding a single tag.
Json composablePeek() {
  return {{"id", 1},
          {"uid", "p1"},
          {"updated_at", "u"},
          {"nested_updated_at", "n"},
          {"created_at", "c"},
          {"name", "Chair"},
          {"current_composable_version_id", 4},
          {"current_composable_version", {{"id", 4}, {"updated_at", "u"}}},
          {"asset_tags", {{{"uid", "t1"}, {"key", "k"}, {"weight", 2}, {"value", "v"}}}},
          {"reality_bridge", false},
          {"take_count", 0},
          {"completed_take_count", 0},
          {"in_default_collection", true},
          {"in_favourites_collection", false},
          {"has_audio", false},
          {"has_animations", true},
          {"owner_uid", "o1"},
          {"editing_enabled", true},
          {"license_type", "cc-by"}};
}

// Builds an entry of the feed, complete except for the type that the caller supplies.
Json peek(Json type) {
  return {{"uid", "c1"},
          {"created_at", "t1"},
          {"updated_at", "t2"},
          {"nested_updated_at", "t3"},
          {"collection_peek_type", std::move(type)},
          {"composable_count", 1},
          {"collection_count", 0},
          {"in_default_collection", false},
          {"in_favourites_collection", true}};
}

TEST(CollectionRecords, PeekFeedAndSingleAssetSummary) {
  // The deepest nesting in these tests: the peek type holds a composable summary, which in turn
  // holds tags and a version.
  const Json single = {{"__typename", "SingleAssetCollectionPeekType"},
                       {"title", "T"},
                       {"subtitle", "S"},
                       {"banner_download_url", "https://b"},
                       {"banner_download_expire", "e"},
                       {"composable_peek", composablePeek()}};
  auto feed = GGetCollectionPeekFeedData::fromJson(
      {{"getCollectionPeekFeed",
        {peek(single), peek({{"__typename", "StoreCarouselCollectionPeekType"}, {"name", "n"}})}}});
  // Fatal, because the next line takes the first entry without a check of its own.
  ASSERT_EQ(feed->getCollectionPeekFeed().size(), 2u);
  const auto& type = feed->getCollectionPeekFeed()[0].collection_peek_type();
  const auto* asset = dynamic_cast<const GSingleAssetCollectionPeekType*>(&type);
  // The casts go one level at a time, from peek type to single asset to summary. Each result must
  // be checked fatally before the next line dereferences it.
  ASSERT_NE(asset, nullptr);
  const auto& summary = asset->composable_peek();
  const auto* composable = dynamic_cast<const GComposablePeek*>(&summary);
  ASSERT_NE(composable, nullptr);
  EXPECT_EQ(composable->name(), "Chair");
  // An optional record comes back as a pointer that is null when unset, unlike the required owner
  // of a collection, which is a reference.
  ASSERT_NE(composable->current_composable_version(), nullptr);
  EXPECT_NE(dynamic_cast<const GComposableVersionPeek*>(composable->current_composable_version()), nullptr);
  EXPECT_EQ(composable->updating_composable_version(), nullptr);

  // Held as a value of its own, because the calls reach into the result of toJson, which need not
  // outlive this statement.
  const Json written = feed->toJson().at("getCollectionPeekFeed")[0].at("collection_peek_type").at("composable_peek");
  // In the input the current version stands in the middle, so its place near the end below is the
  // work of the writer.
  const std::vector<std::string> k = keysOf(written);
  // Required keys first, then the optional ones that are set.
  EXPECT_EQ(std::vector<std::string>(k.end() - 2, k.end()),
            (std::vector<std::string>{"current_composable_version", "license_type"}));
  // The tag went in without a type name and comes out with one in front.
  EXPECT_EQ(written.at("asset_tags")[0],
            Json({{"__typename", "TagPeek"}, {"uid", "t1"}, {"key", "k"}, {"weight", 2}, {"value", "v"}}));

  // Breaks the record at two depths, the title outside and owner_uid inside, to show which failure
  // is reported.
  Json broken = single;
  broken.erase("title");
  broken["composable_peek"].erase("owner_uid");
  const std::string failure = readFailure("GCollectionPeekData", peek(broken));
  // The summary is read whole, so its own failure comes first.
  EXPECT_NE(failure.find("_composable_peek\" with null for non-nullable field \"owner_uid\""), std::string::npos)
      << failure;
  // A result without the list is no failure and gives an empty feed, whereas an entry that lacks
  // its uid makes the whole feed fail.
  EXPECT_TRUE(GGetCollectionPeekFeedData::fromJson(Json::object())->getCollectionPeekFeed().empty());
  Json noUid = peek({{"__typename", "FavouriteCollectionPeekType"}});
  noUid.erase("uid");
  EXPECT_NE(readFailure("GGetCollectionPeekFeedData", {{"getCollectionPeekFeed", {noUid}}}).find("\"uid\""),
            std::string::npos);
}

TEST(CollectionRecords, StoredDocuments) {
  // These three lists are the fragments that the documents share. The order counts, since
  // definitionNames is compared as a sequence.
  const std::vector<std::string> status = {"PrivateCollectionStatus", "PublicCollectionStatus",
                                           "DeletedCollectionStatus"};
  const std::vector<std::string> types = {"DefaultCollectionType", "FavouriteCollectionType", "PackCollectionType",
                                          "StoreCarouselCollectionType", "SingleAssetCollectionType"};
  const std::vector<std::string> peekTypes = {"DefaultCollectionPeekType",
                                              "FavouriteCollectionPeekType",
                                              "PackCollectionPeekType",
                                              "StoreCarouselCollectionPeekType",
                                              "SingleAssetCollectionPeekType",
                                              "ComposablePeek",
                                              "TagPeek",
                                              "ComposableVersionPeek"};
  // Takes the first list by value and appends to that copy, so the shared lists stay unchanged for
  // the next document.
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // One name of its own, three statuses and five types make nine definitions.
  const auto base = join(join({"CollectionBase"}, status), types);
  // The same with the full fragment in front and CreatorBase at the end, ten in all, because the
  // full form also reads the owner.
  const auto full = join(join(join({"Collection"}, status), types), {"CreatorBase"});
  const auto feedPeek = join({"CollectionPeek"}, peekTypes);
  EXPECT_EQ(definitionNames(GCollectionBaseReqBuilder().set_idFields(Json::object()).build()->document().document),
            base);
  EXPECT_EQ(definitionNames(GCollectionReqBuilder().set_idFields(Json::object()).build()->document().document), full);
  EXPECT_EQ(definitionNames(GCollectionPeekReqBuilder().set_idFields(Json::object()).build()->document().document),
            feedPeek);
  // The request for a single variant carries the fragments of its whole family, but not the
  // CollectionPeek that uses them.
  EXPECT_EQ(
      definitionNames(GPackCollectionPeekTypeReqBuilder().set_idFields(Json::object()).build()->document().document),
      peekTypes);
  // The statuses behave alike: asking for the deleted one brings all three.
  EXPECT_EQ(
      definitionNames(GDeletedCollectionStatusReqBuilder().set_idFields(Json::object()).build()->document().document),
      status);
  // The minimal form uses no other fragment, so its document has one definition.
  EXPECT_EQ(definitionNames(GCollectionMinimalReqBuilder().set_idFields(Json::object()).build()->document().document),
            std::vector<std::string>{"CollectionMinimal"});
  // The uid is set before build because this query requires it. The peek feed below builds without
  // such a step.
  EXPECT_EQ(definitionNames(GGetCollectionReqBuilder()
                                .update([](GGetCollectionReqBuilder& b) { b.vars().set_uid("c1"); })
                                .build()
                                ->operation()
                                .document),
            join({"GetCollection"}, full));
  EXPECT_EQ(definitionNames(GGetCollectionPeekFeedReqBuilder().build()->operation().document),
            join({"GetCollectionPeekFeed"}, feedPeek));
  // The membership mutation returns the base form, so its document ends with the collection types
  // and has no CreatorBase.
  EXPECT_EQ(definitionNames(GRemoveCollectionFromCollectionReqBuilder()
                                .update([](GRemoveCollectionFromCollectionReqBuilder& b) {
                                  b.vars().set_uid("c1").set_collection_uid("c2");
                                })
                                .build()
                                ->operation()
                                .document),
            join({"RemoveCollectionFromCollection"}, base));
}

TEST(CollectionRecords, VariablesAndRequests) {
  // The filter is written even when nothing was set, as an empty object, while the unset skip and
  // limit are left out.
  EXPECT_EQ(GGetCollectionPeekFeedVarsBuilder().build()->toJson(), Json({{"feed_filter_in", Json::object()}}));
  // A skip of 0 counts as set and is written, so zero is not mistaken for a missing value.
  EXPECT_EQ(keysOf(GGetCollectionPeekFeedVarsBuilder().set_skip(0).set_limit(20).build()->toJson()),
            (std::vector<std::string>{"feed_filter_in", "skip", "limit"}));
  auto fresh = GGetCollectionPeekFeedReqBuilder().build();
  // A request that was just built writes these three keys and nothing for options that were not
  // set.
  EXPECT_EQ(keysOf(fresh->toJson()), (std::vector<std::string>{"vars", "operation", "executeOnListen"}));
  // Two requests built separately from the same defaults are equal by value.
  EXPECT_EQ(*fresh, *GGetCollectionPeekFeedReqBuilder().build());
  auto add =
      GAddComposableToCollectionReqBuilder()
          .update([](GAddComposableToCollectionReqBuilder& b) { b.vars().set_uid("c1").set_composable_uid("p1"); })
          .build();
  // Compares the dumped text, so the order of the two variables is checked along with their
  // values.
  EXPECT_EQ(add->toJson().at("vars").dump(), R"({"uid":"c1","composable_uid":"p1"})");
  // The variables are built as part of the request, so the missing composable_uid surfaces from
  // the outer build. The error names vars as its field and keeps the inner cause in its message,
  // and a try block is used so that both can be read.
  try {
    GRemoveComposableFromCollectionReqBuilder()
        .update([](GRemoveComposableFromCollectionReqBuilder& b) { b.vars().set_uid("c1"); })
        .build();
    // Reached when build did not throw, which is a failure here.
    ADD_FAILURE();
  } catch (const NestedFieldError& e) {
    EXPECT_EQ(e.field(), "vars");
    EXPECT_NE(std::string(e.what()).find("\"composable_uid\""), std::string::npos);
  }
  // Unknown keys are ignored, so this input gives the same empty variables as an untouched
  // builder.
  EXPECT_EQ(*GCollectionVars::fromJson({{"x", 1}}), *GCollectionVarsBuilder().build());
}

}  // namespace
}  // namespace vorlane::gql
