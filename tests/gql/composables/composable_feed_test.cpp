// The composable feed: page items and their nested version and tag records, the peek
// fragments, the feed request and its page requests, and the deletion of a cached item.

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

#include "gql/collections/get_collection_peek_feed.h"
#include "gql/composables/get_composable_feed_peek.h"
#include "gql/composables/graphql/request_models/composable_feed_request.h"
#include "tests/support/gql_records.h"

namespace vorlane::gql {
namespace {

using namespace testing_support;
using Keys = std::vector<std::string>;

// Names the feed's item record as the helpers look it up and as failures report it. The names of
// its nested records are built from this one by appending "_" and the field key, for example kItem
// + "_current_composable_version".
const char* const kItem = "GGetComposableFeedPeekData_getComposablesPeekFeed";
// A list has a name of its own in failure messages: the element kind in brackets with "!". A
// failing item is therefore reported under this name as well as under kItem.
const char* const kItemList = "[GGetComposableFeedPeekData_getComposablesPeekFeed!]";

// A feed item with every key, in the order the service may send them (not the written order).
Json fullItem() {
  // The gaps here are deliberate, and later expectations depend on them. Two of the three versions
  // and the first tag come without "__typename", so the written name has to come from the record
  // itself. The second tag has no "featured_collection_uid". Version times such as "a" are not
  // dates, which shows that they pass through as plain text.
  return {{"__typename", "ComposablePeek"},
          {"id", 11},
          {"uid", "c-11"},
          {"updated_at", "2024-05-01T12:00:00.123456+00:00"},
          {"nested_updated_at", "2024-05-01T12:00:01Z"},
          {"created_at", "2024-04-01T08:00:00Z"},
          {"name", "Kitchen"},
          {"current_composable_version_id", 21},
          {"updating_composable_version_id", 22},
          {"reprocessing_composable_version_id", 23},
          {"current_composable_version", {{"__typename", "ComposableVersionPeek"}, {"id", 21}, {"updated_at", "a"}}},
          {"updating_composable_version", {{"id", 22}, {"updated_at", "b"}}},
          {"reprocessing_composable_version", {{"id", 23}, {"updated_at", "c"}}},
          {"asset_tags",
           {{{"uid", "t1"}, {"key", "style"}, {"weight", 3}, {"value", "wood"}, {"featured_collection_uid", "fc"}},
            {{"__typename", "TagPeek"}, {"uid", "t2"}, {"key", "room"}, {"weight", -1}, {"value", "kitchen"}}}},
          {"reality_bridge", false},
          {"take_count", 4},
          {"completed_take_count", 3},
          {"in_default_collection", true},
          {"in_favourites_collection", false},
          {"thumbnail_download_url", "https://cdn/t.png"},
          {"background_hex", "#3366CC"},
          {"has_audio", true},
          {"has_animations", false},
          {"license_type", "CC0"},
          {"owner_uid", "u-1"},
          {"editing_enabled", true}};
}

// Only the required keys.
Json minimalItem() {
  // Erasing from the full item keeps every shared value identical in both, so a test can mix the
  // two. "__typename" and "asset_tags" are erased too: they may be missing on input even though
  // they are always written.
  Json j = fullItem();
  for (const char* k : {"__typename", "updating_composable_version_id", "reprocessing_composable_version_id",
                        "current_composable_version", "updating_composable_version", "reprocessing_composable_version",
                        "asset_tags", "thumbnail_download_url", "background_hex", "license_type"})
    j.erase(k);
  return j;
}

// The order in which keys are written, whatever order they arrived in. "__typename" and
// "asset_tags" belong here although input may omit them, because the first falls back to a default
// and the second to an empty list. A minimal item is written with exactly these keys.
const Keys kRequiredOrder = {"__typename",
                             "id",
                             "uid",
                             "updated_at",
                             "nested_updated_at",
                             "created_at",
                             "name",
                             "current_composable_version_id",
                             "asset_tags",
                             "reality_bridge",
                             "take_count",
                             "completed_take_count",
                             "in_default_collection",
                             "in_favourites_collection",
                             "has_audio",
                             "has_animations",
                             "owner_uid",
                             "editing_enabled"};
// These keys follow all the required ones and appear only when they hold a value. The list also
// drives the null checks below, so a new optional field has to be added here at its written
// position.
const Keys kOptionalOrder = {"updating_composable_version_id",
                             "reprocessing_composable_version_id",
                             "current_composable_version",
                             "updating_composable_version",
                             "reprocessing_composable_version",
                             "thumbnail_download_url",
                             "background_hex",
                             "license_type"};

// The composable peek shape, as the fragment's own record and as a feed item.
const char* const kPeekKinds[] = {"GComposablePeekData", kItem};

// Runs the same checks on both record kinds, since each has its own reader and writer name but
// must produce the same shape.
TEST(ComposablePeek, WrittenRequiredFirstThenThePresentOptionals) {
  for (const char* kind : kPeekKinds) {
    SCOPED_TRACE(kind);
    Json full = rewritten(kind, fullItem());
    Keys all = kRequiredOrder;
    // The whole written order is the required keys followed by the optional ones, so an optional
    // is not written next to the required field it relates to: "updating_composable_version_id"
    // comes after "editing_enabled".
    all.insert(all.end(), kOptionalOrder.begin(), kOptionalOrder.end());
    EXPECT_EQ(keysOf(full), all);
    EXPECT_EQ(keysOf(full["current_composable_version"]), (Keys{"__typename", "id", "updated_at"}));
    // The input gave this version no "__typename", so the value checked here is the record's
    // default.
    EXPECT_EQ(full["updating_composable_version"]["__typename"], "ComposableVersionPeek");
    EXPECT_EQ(keysOf(full["asset_tags"][0]),
              (Keys{"__typename", "uid", "key", "weight", "value", "featured_collection_uid"}));
    EXPECT_EQ(full["asset_tags"][0]["__typename"], "TagPeek");
    // An unset nested optional is dropped, not written as null: this tag arrives without a
    // featured collection and has five keys, where the first has six.
    EXPECT_EQ(keysOf(full["asset_tags"][1]), (Keys{"__typename", "uid", "key", "weight", "value"}));
    EXPECT_EQ(full["updated_at"], "2024-05-01T12:00:00.123456+00:00") << "times are kept as received";
    // The written form is a fixed point: reading it back and writing it again changes nothing.
    EXPECT_EQ(rewritten(kind, full), full);

    // Absent and null optionals alike are left out; an absent tag list is written empty.
    Json minimal = rewritten(kind, minimalItem());
    EXPECT_EQ(keysOf(minimal), kRequiredOrder);
    EXPECT_EQ(minimal["__typename"], "ComposablePeek");
    EXPECT_EQ(minimal["asset_tags"], Json::array());
    Json nulls = minimalItem();
    // Adds each optional back as an explicit null, which has to read the same as a missing key.
    for (const auto& k : kOptionalOrder) nulls[k] = nullptr;
    nulls["asset_tags"] = nullptr;
    nulls["__typename"] = nullptr;
    // A key the record does not know is ignored; it neither fails the read nor reappears in the
    // output.
    nulls["status_type"] = "not selected";
    EXPECT_EQ(rewritten(kind, nulls), minimal);
    // Compares the records themselves as well, since equal JSON alone would not show that null and
    // absent leave the same state in memory.
    EXPECT_EQ(*readKind(kind, nulls), *readKind(kind, minimalItem()));
  }
}

TEST(ComposablePeek, FailuresNameTheInnermostRecordWrappedPerLevel) {
  // The expected text is a function of the kind because nested record names start with the name of
  // their parent. One table can then serve both kinds.
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
    std::function<std::string(const std::string& kind)> expected;
  };
  // Each level between the outer record and the fault adds one wrapper around the innermost
  // message. A missing "owner_uid" gives one wrapper for the item, a version without its time
  // gives two, and a tag without its weight gives three, as the list counts as a level.
  const Case cases[] = {
      {"missing owner", [](Json& j) { j.erase("owner_uid"); },
       [](const std::string& k) { return wrapped(k, nullField(k, "owner_uid")); }},
      {"null reality flag", [](Json& j) { j["reality_bridge"] = nullptr; },
       [](const std::string& k) { return wrapped(k, nullField(k, "reality_bridge")); }},
      {"missing current version id", [](Json& j) { j.erase("current_composable_version_id"); },
       [](const std::string& k) { return wrapped(k, nullField(k, "current_composable_version_id")); }},
      {"version without its time", [](Json& j) { j["reprocessing_composable_version"].erase("updated_at"); },
       [](const std::string& k) {
         const std::string v = k + "_reprocessing_composable_version";
         return wrapped(k, wrapped(v, nullField(v, "updated_at")));
       }},
      {"tag without its weight", [](Json& j) { j["asset_tags"][1].erase("weight"); },
       [](const std::string& k) {
         // From the outside in, the wrappers are the item, the list "[..._asset_tags!]", and the
         // tag record that lacks its weight.
         const std::string t = k + "_asset_tags";
         return wrapped(k, wrapped("[" + t + "!]", wrapped(t, nullField(t, "weight"))));
       }},
  };
  for (const char* kind : kPeekKinds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind) + ": " + c.what);
      // A fresh item for each case, so that one case's damage does not carry over into the next.
      Json j = fullItem();
      c.change(j);
      EXPECT_EQ(readFailure(kind, j), c.expected(kind));
    }
  }
  // Values of the wrong JSON type, and null tags, fail too.
  for (auto change : std::vector<std::function<void(Json&)>>{
           [](Json& j) { j["id"] = "11"; }, [](Json& j) { j["take_count"] = 4.5; }, [](Json& j) { j["has_audio"] = 1; },
           [](Json& j) { j["asset_tags"][0]["weight"] = "3"; }, [](Json& j) { j["asset_tags"].push_back(nullptr); },
           [](Json& j) { j["license_type"] = 3; }}) {
    // Only the fact of failing is checked here, not the wording. Numbers are not converted: "11"
    // is refused for an integer, 4.5 is refused for a count, and 1 is refused for a flag.
    Json j = fullItem();
    change(j);
    EXPECT_NE(readFailure("GComposablePeekData", j), "") << j.dump();
  }
}

TEST(ComposablePeek, ANestedFailureWinsOverAMissingTopLevelField) {
  // This builder also lacks its own required fields, such as id and uid. The message still names
  // the nested version, so nested builders have to be built before the outer record reports its
  // own missing fields.
  GComposablePeekDataBuilder b;
  b.current_composable_version().set_id(3);  // opened, never given updated_at
  EXPECT_EQ(failureOf([&] { b.build(); }),
            "Tried to build class \"GComposablePeekData\" but nested builder for field \"current_composable_version\" "
            "threw: " +
                nullField("GComposablePeekData_current_composable_version", "updated_at"));
}

// Equality takes in the record kind and the order of lists as well as the field values, and equal
// records must have equal hashes.
TEST(ComposablePeek, ValueSemantics) {
  auto a = readKind("GComposablePeekData", fullItem());
  Json swapped = fullItem();
  std::swap(swapped["asset_tags"][0], swapped["asset_tags"][1]);
  auto b = readKind("GComposablePeekData", swapped);
  EXPECT_FALSE(*a == *b) << "tag order counts";
  EXPECT_FALSE(*a == *readKind(kItem, fullItem())) << "the same fields in another record kind";
  EXPECT_EQ(a->hash(), readKind("GComposablePeekData", fullItem())->hash());

  auto minimal = readKind("GComposablePeekData", minimalItem());
  const std::string text = minimal->toString();
  // Searching backwards from position 0 can match only at the very start, so this checks a prefix.
  // It pins the heading, the indentation and the first two fields without fixing the rest of the
  // text.
  EXPECT_EQ(text.rfind("GComposablePeekData {\n  G__typename=ComposablePeek,\n  id=11,", 0), 0u) << text;
  // The searched text is also the beginning of "updating_composable_version_id", so this one
  // search covers both unset fields.
  EXPECT_EQ(text.find("updating_composable_version"), std::string::npos) << "unset fields are not shown";

  // A tag without a featured collection equals another like it.
  Json tag = {{"uid", "t"}, {"key", "k"}, {"weight", 1}, {"value", "v"}};
  EXPECT_EQ(*readKind("GComposablePeekData_asset_tags", tag), *readKind("GComposablePeekData_asset_tags", tag));
  EXPECT_EQ(GComposablePeekVars::create()->hash(), GComposablePeekVars::create()->hash());
  // The fragment takes no variables, so whatever key is passed is dropped and the result equals an
  // empty set, which writes as an empty object.
  EXPECT_EQ(*GComposablePeekVars::create(), *GComposablePeekVars::fromJson(Json{{"anything", 1}}));
  EXPECT_EQ(GComposablePeekVars::create()->toJson(), Json::object());
}

// Application code reads every composable summary through the fragment interfaces.
static_assert(std::is_base_of_v<GComposablePeek, GComposablePeekData>);
// The checks in this block run at compile time: if a record loses its interface, the build breaks
// before any test runs.
static_assert(std::is_base_of_v<GComposablePeek, GGetComposableFeedPeekData_getComposablesPeekFeed>);
static_assert(std::is_base_of_v<GComposablePeek, GSingleAssetCollectionPeekTypeData_composable_peek>);
static_assert(
    std::is_base_of_v<GComposablePeek,
                      GCollectionPeekData_collection_peek_type__asSingleAssetCollectionPeekType_composable_peek>);
static_assert(
    std::is_base_of_v<
        GComposablePeek,
        GGetCollectionPeekFeedData_getCollectionPeekFeed_collection_peek_type__asSingleAssetCollectionPeekType_composable_peek>);
static_assert(std::is_base_of_v<GComposableVersionPeek, GComposableVersionPeekData>);
static_assert(std::is_base_of_v<GComposableVersionPeek, GComposablePeekData_updating_composable_version>);
static_assert(std::is_base_of_v<GComposablePeek_current_composable_version,
                                GGetComposableFeedPeekData_getComposablesPeekFeed_current_composable_version>);
static_assert(std::is_base_of_v<GComposableVersionPeek,
                                GGetComposableFeedPeekData_getComposablesPeekFeed_reprocessing_composable_version>);
static_assert(
    std::is_base_of_v<GComposablePeek_asset_tags, GGetComposableFeedPeekData_getComposablesPeekFeed_asset_tags>);
static_assert(std::is_base_of_v<GTagPeek, GGetComposableFeedPeekData_getComposablesPeekFeed_asset_tags>);
// The negative case: a composable holds versions but is not itself one, so it must not convert to
// the version interface.
static_assert(!std::is_base_of_v<GComposableVersionPeek, GComposablePeekData>);
// An interface that spreads the composable peek keeps covariant nested interfaces, and a
// record reaching one interface along several paths converts to it unambiguously.
static_assert(std::is_base_of_v<GComposablePeek_current_composable_version,
                                GSingleAssetCollectionPeekType_composable_peek_current_composable_version>);
// Asks for pointer conversion rather than is_base_of, because is_base_of is true even when a base
// is reached twice and is ambiguous. The conversion compiles only if there is a single, accessible
// base to convert to.
static_assert(
    std::is_convertible_v<const GSingleAssetCollectionPeekTypeData_composable_peek_current_composable_version*,
                          const GComposableVersionPeek*>);
static_assert(std::is_convertible_v<const GComposablePeek_asset_tags*, const GTagPeek*>);

TEST(ComposablePeek, ReadThroughTheInterfaces) {
  // The inner braces make a list holding one item, so the page has a single entry, at index 0.
  auto page = GGetComposableFeedPeekData::fromJson(Json{{"getComposablesPeekFeed", {fullItem()}}});
  const GComposablePeek& item = page->getComposablesPeekFeed()[0];
  EXPECT_EQ(item.uid(), "c-11");
  EXPECT_EQ(item.updating_composable_version_id(), 22);
  // The nested version is optional and is handed out as a pointer that may be null. The assertion
  // stops the test before the next line dereferences it.
  ASSERT_NE(item.current_composable_version(), nullptr);
  const GComposableVersionPeek& current = *item.current_composable_version();
  EXPECT_EQ(current.id(), 21);
  EXPECT_EQ(current.G__typename(), "ComposableVersionPeek");
  // The element is one of the feed's own tag records; binding it to the shared tag interface shows
  // that code written for any tag can take it.
  const GTagPeek& tag = page->getComposablesPeekFeed()[0].asset_tags()[0];
  // Comparing an optional with a plain value passes only when it is set and equal, so no separate
  // check for presence is needed.
  EXPECT_EQ(tag.featured_collection_uid(), "fc");
  EXPECT_EQ(item.license_type(), "CC0");
}

// The tags as the interfaces see them: "uid:weight:featured collection" per tag, in order.
template <class Peek>
std::string tagsOf(const Peek& peek) {
  // The loop variable is the interface type, so element records of any kind that spreads the peek
  // convert to it. Each tag ends with a space, and a missing featured collection shows as "-".
  std::string out;
  for (const GComposablePeek_asset_tags& tag : peek.asset_tags())
    out += tag.uid() + ":" + std::to_string(tag.weight()) + ":" + tag.featured_collection_uid().value_or("-") + " ";
  return out;
}

// Through the interface the tags are a list of the tag interface; through a record, a list of
// its own tag records.
static_assert(std::is_same_v<decltype(std::declval<const GComposablePeek&>().asset_tags()),
                             ListView<GComposablePeek_asset_tags>>);
// Exact type checks, because a list of another element type could still pass the runtime tests
// through conversion while callers lost the more specific getter.
static_assert(
    std::is_same_v<decltype(std::declval<const GSingleAssetCollectionPeekType_composable_peek&>().asset_tags()),
                   ListView<GSingleAssetCollectionPeekType_composable_peek_asset_tags>>);
static_assert(std::is_same_v<decltype(std::declval<const GComposablePeekData&>().asset_tags()),
                             ListView<GComposablePeekData_asset_tags>>);

TEST(ComposablePeek, TagsReadThroughTheInterfaceFromEveryRecordThatSpreadsIt) {
  // Follows from the two tags in fullItem: "t1" with weight 3 and collection "fc", then "t2" with
  // weight -1 and no collection, which gives "t2:-1:-". The trailing space belongs to the expected
  // text.
  const std::string expected = "t1:3:fc t2:-1:- ";
  Json noTags = fullItem();
  noTags.erase("asset_tags");
  for (const char* kind : {kItem, "GComposablePeekData", "GSingleAssetCollectionPeekTypeData_composable_peek",
                           "GGetCollectionPeekFeedData_getCollectionPeekFeed_collection_peek_type__"
                           "asSingleAssetCollectionPeekType_composable_peek"}) {
    SCOPED_TRACE(kind);
    // Keeps the record alive for the rest of the loop body; the interface pointer below is
    // borrowed from it and owns nothing.
    RecordPtr record = readKind(kind, fullItem());
    // Reading by kind name gives only the general record type, so the interface has to be found at
    // run time. A null result means that this kind does not implement it.
    const auto* peek = dynamic_cast<const GComposablePeek*>(record.get());
    ASSERT_NE(peek, nullptr);
    EXPECT_EQ(tagsOf(*peek), expected);
    ASSERT_EQ(peek->asset_tags().size(), 2u);
    const GTagPeek& second = peek->asset_tags()[1];
    EXPECT_EQ(second.G__typename(), "TagPeek");
    EXPECT_EQ(second.value(), "kitchen");
    // The record read here is a temporary that lives until the end of the full expression, which
    // is long enough for the cast pointer to be used inside it but not to be kept.
    EXPECT_TRUE(dynamic_cast<const GComposablePeek*>(readKind(kind, noTags).get())->asset_tags().empty());
  }
  // An interface that spreads the composable peek gives its own, covariant tag interface.
  auto single = GSingleAssetCollectionPeekTypeData_composable_peek::fromJson(fullItem());
  // Seen through this interface the list has a more specific element type, yet tagsOf still
  // accepts it, as each element converts to the base tag interface.
  const GSingleAssetCollectionPeekType_composable_peek& nested = *single;
  EXPECT_EQ(tagsOf(nested), expected);
  EXPECT_EQ(nested.asset_tags()[0].key(), "style");
  // The record's own getter keeps its element records, with their builders.
  auto page = GGetComposableFeedPeekData::fromJson(Json{{"getComposablesPeekFeed", {fullItem()}}});
  // The callback sets the weight alone. The other required fields have to be carried over from the
  // original tag, or building the new one would fail.
  auto retagged = page->getComposablesPeekFeed()[0].asset_tags()[0].rebuild(
      [](GGetComposableFeedPeekData_getComposablesPeekFeed_asset_tagsBuilder& b) { b.set_weight(9); });
  EXPECT_EQ(retagged->weight(), 9);
}

TEST(ComposableVersionPeek, FragmentRecords) {
  // Has the keys in the wrong order, an unknown key and no "__typename", so a single comparison
  // covers ordering, dropping and the default name.
  Json j = {{"updated_at", "whatever form"}, {"id", 5}, {"extra", true}};
  EXPECT_EQ(rewritten("GComposableVersionPeekData", j),
            (Json{{"__typename", "ComposableVersionPeek"}, {"id", 5}, {"updated_at", "whatever form"}}));
  EXPECT_EQ(readFailure("GComposableVersionPeekData", Json{{"id", 5}}),
            wrapped("GComposableVersionPeekData", nullField("GComposableVersionPeekData", "updated_at")));
  EXPECT_NE(readFailure("GComposableVersionPeekData", Json{{"id", 5.5}, {"updated_at", "t"}}), "");

  // A fragment request has to say which cached object it means through idFields. Creating one
  // without them fails, as checked below.
  auto req = GComposableVersionPeekReq::create([](GComposableVersionPeekReqBuilder& b) {
    b.set_idFields(Json{{"id", 5}});
  });
  EXPECT_EQ(req->fragmentName(), "ComposableVersionPeek");
  // This fragment spreads no others, so its document holds one definition.
  EXPECT_EQ(definitionNames(req->document().document), (Keys{"ComposableVersionPeek"}));
  EXPECT_EQ(req->vars(), *GComposableVersionPeekVars::create());
  EXPECT_EQ(failureOf([] { GComposableVersionPeekReq::create(); }), nullField("GComposableVersionPeekReq", "idFields"));
  // Stored documents have no JSON form in the registry.
  EXPECT_EQ(failureOf([&] { req->toJson(); }), "No serializer for 'DocumentNode'");

  auto peekReq = GComposablePeekReq::create([](GComposablePeekReqBuilder& b) { b.set_idFields(Json{{"uid", "c"}}); });
  auto names = definitionNames(peekReq->document().document);
  // The size is asserted first because the code below indexes the list and steps past its first
  // entry. The requested fragment has to come first; the two it depends on are compared as a set,
  // so their relative order is left open.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "ComposablePeek");
  EXPECT_EQ(std::set<std::string>(names.begin() + 1, names.end()),
            (std::set<std::string>{"ComposableVersionPeek", "TagPeek"}));
}

// ---- the feed query ----

TEST(ComposableFeedQuery, PagesReadAndWriteBack) {
  // The last member is the number of items expected. A missing key and a null list both count as
  // zero items, not as a failure.
  struct Case {
    const char* what;
    Json in;
    size_t items;
  };
  const Case cases[] = {
      {"no key", Json::object(), 0},
      {"null list", {{"getComposablesPeekFeed", nullptr}}, 0},
      {"empty list", {{"__typename", "Query"}, {"getComposablesPeekFeed", Json::array()}}, 0},
      {"two items", {{"getComposablesPeekFeed", {fullItem(), minimalItem()}}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto page = GGetComposableFeedPeekData::fromJson(c.in);
    // Several of the inputs carry no "__typename", so this also checks the default for the root
    // record.
    EXPECT_EQ(page->G__typename(), "Query");
    ASSERT_EQ(page->getComposablesPeekFeed().size(), c.items);
    Json out = page->toJson();
    // The list key is written even when the input had none, so an empty page still has both keys.
    EXPECT_EQ(keysOf(out), (Keys{"__typename", "getComposablesPeekFeed"}));
    EXPECT_EQ(*GGetComposableFeedPeekData::fromJson(out), *page);
  }
  Json bad = {{"getComposablesPeekFeed", {fullItem(), minimalItem()}}};
  bad["getComposablesPeekFeed"][1].erase("owner_uid");
  // One bad item fails the whole read. The wrappers run from the page to the list to the item, and
  // the message names the field but not the item's position.
  EXPECT_EQ(readFailure("GGetComposableFeedPeekData", bad),
            wrapped("GGetComposableFeedPeekData", wrapped(kItemList, wrapped(kItem, nullField(kItem, "owner_uid")))))
      << "no partial page";
  bad = {{"getComposablesPeekFeed", {fullItem()}}};
  bad["getComposablesPeekFeed"][0]["current_composable_version"].erase("updated_at");
  // Two levels below the list, the version's name is still built on the item's full name, which
  // adds one more wrapper than in the case above.
  const std::string v = std::string(kItem) + "_current_composable_version";
  EXPECT_EQ(readFailure("GGetComposableFeedPeekData", bad),
            wrapped("GGetComposableFeedPeekData",
                    wrapped(kItemList, wrapped(kItem, wrapped(v, nullField(v, "updated_at"))))));
  // The list itself may be null, but an entry in it may not.
  EXPECT_NE(readFailure("GGetComposableFeedPeekData", Json{{"getComposablesPeekFeed", {nullptr}}}), "");
}

TEST(ComposableFeedQuery, VariablesAndRequest) {
  auto vars =
      GGetComposableFeedPeekVars::create([](GGetComposableFeedPeekVarsBuilder& b) { b.set_skip(0).set_limit(64); });
  // A skip of 0 is a set value and is written, unlike an unset one. The filter is written as an
  // empty object although it was never touched, and it comes first whatever order the setters were
  // called in.
  EXPECT_EQ(vars->toJson().dump(), R"({"feed_filter_in":{},"skip":0,"limit":64})");
  EXPECT_EQ(GGetComposableFeedPeekVars::create()->toJson().dump(), R"({"feed_filter_in":{}})");

  // Nothing needs to be set: the operation and the listen flag are preset, and the variables are
  // built from their defaults.
  auto req = GGetComposableFeedPeekReq::create();
  EXPECT_EQ(req->operation().operationName, "GetComposableFeedPeek");
  EXPECT_TRUE(req->executeOnListen());
  EXPECT_FALSE(req->requestId() || req->fetchPolicy() || req->optimisticResponse() || req->updateCacheHandlerKey() ||
               req->updateCacheHandlerContext());
  // The unset members checked above are left out of the JSON rather than written as null.
  EXPECT_EQ(keysOf(req->toJson()), (Keys{"vars", "operation", "executeOnListen"}));
  auto names = definitionNames(req->operation().document);
  ASSERT_EQ(names.size(), 4u);
  // The operation comes first and its direct fragment second; the order of the fragments below
  // that is not fixed, hence the set.
  EXPECT_EQ(names[0], "GetComposableFeedPeek");
  EXPECT_EQ(names[1], "ComposablePeek");
  EXPECT_EQ(std::set<std::string>(names.begin() + 2, names.end()),
            (std::set<std::string>{"ComposableVersionPeek", "TagPeek"}));
  const std::string& sent = req->operation().sentText();
  EXPECT_NE(
      sent.find(
          "getComposablesPeekFeed(skip: $skip, limit: $limit, feed_filter_in: $feed_filter_in) {\n    __typename"),
      std::string::npos)
      << sent;
  // A request read back without its presets keeps them.
  auto back = GGetComposableFeedPeekReq::fromJson(Json{{"vars", {{"limit", 2}}}});
  EXPECT_EQ(back->operation().operationName, "GetComposableFeedPeek");
  EXPECT_TRUE(back->executeOnListen());
  EXPECT_EQ(*GGetComposableFeedPeekReq::fromJson(req->toJson()), *req);
}

// Builds the feed for a search text. Every space is removed, inner ones too, so " old  barn "
// gives the id "scene-feed-global-oldbarn" and the name match "oldbarn".
ComposableFeedRequest scenes(std::optional<std::string> search, std::optional<int64_t> workspace = std::nullopt) {
  std::string stripped;
  if (search)
    for (char c : *search)
      if (c != ' ') stripped += c;
  ComposableFeedRequest::Fields f;
  // No search and an empty search get different ids: the first ends in "null", the second in the
  // bare dash.
  f.requestId = "scene-feed-global-" + (search ? stripped : std::string("null"));
  f.feedScope = GFeedScope::owned;
  f.composableTypes = {GComposableTypeKey::SceneComposableType};
  f.statusTypes = {GComposableStatusType::PrivateComposableStatus};
  // A search that is empty once its spaces are gone sets no name match, so "   " asks for the same
  // items as no search at all, though under another id.
  if (search && !stripped.empty()) f.nameMatch = stripped;
  f.workspaceId = workspace;
  return ComposableFeedRequest(std::move(f));
}

TEST(ComposableFeedRequest, PageRequestsCarryTheFilterAndTheirIds) {
  struct Case {
    const char* what;
    ComposableFeedRequest feed;
    int64_t skip, limit;
    const char* requestId;
    const char* variables;
  };
  ComposableFeedRequest::Fields assets;
  // The page request adds "-skip-limit" to this id, so each page of one feed has its own: skip 20
  // and limit 20 give "scene-feed-global-null-20-20".
  assets.requestId = "scene-feed-global-null";
  assets.feedScope = GFeedScope::public_;
  assets.composableTypes = {GComposableTypeKey::AssetComposableType};
  assets.statusTypes = {GComposableStatusType::PublishedComposableStatus};
  assets.ordering = GOrdering::descending;
  assets.realityBridge = true;  // never forwarded
  // This filter also stays out of the variables: the "public assets" row expects no license key.
  assets.licenseFilter = std::vector<GComposableLicenseType>{GComposableLicenseType::CC0};
  const Case cases[] = {
      {"scenes without search or workspace", scenes(std::nullopt), 0, 64, "scene-feed-global-null-0-64",
       R"({"feed_filter_in":{"feed_scope":"owned","status_types":["PrivateComposableStatus"],"composable_types":["SceneComposableType"]},"skip":0,"limit":64})"},
      {"empty search", scenes(""), 40, 20, "scene-feed-global--40-20",
       R"({"feed_filter_in":{"feed_scope":"owned","status_types":["PrivateComposableStatus"],"composable_types":["SceneComposableType"]},"skip":40,"limit":20})"},
      {"spaces only", scenes("   "), 0, 1, "scene-feed-global--0-1",
       R"({"feed_filter_in":{"feed_scope":"owned","status_types":["PrivateComposableStatus"],"composable_types":["SceneComposableType"]},"skip":0,"limit":1})"},
      {"inner spaces and a workspace", scenes(" old  barn ", 9), 0, 20, "scene-feed-global-oldbarn-0-20",
       R"({"feed_filter_in":{"feed_scope":"owned","status_types":["PrivateComposableStatus"],"composable_types":["SceneComposableType"],"workspace_id":9,"name_match":"oldbarn"},"skip":0,"limit":20})"},
      {"public assets", ComposableFeedRequest(assets), 20, 20, "scene-feed-global-null-20-20",
       R"({"feed_filter_in":{"feed_scope":"public","status_types":["PublishedComposableStatus"],"composable_types":["AssetComposableType"],"ordering":"descending"},"skip":20,"limit":20})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto req = composableFeedPageReq(c.feed, c.skip, c.limit, FetchPolicy::NetworkOnly);
    EXPECT_EQ(req->requestId(), c.requestId);
    EXPECT_EQ(req->fetchPolicy(), FetchPolicy::NetworkOnly);
    // Compares the text, so the order of the keys is pinned along with the values. Inside the
    // filter, workspace_id comes before name_match, and filters that were not set do not appear.
    EXPECT_EQ(req->execRequest().variables.dump(), c.variables);
  }
  // Without a policy the request leaves it unset instead of choosing one.
  EXPECT_FALSE(composableFeedPageReq(scenes(std::nullopt), 0, 1, std::nullopt)->fetchPolicy());
}

TEST(ComposableFeedRequest, ValueSemantics) {
  ComposableFeedRequest::Fields f;
  f.requestId = "r";
  f.composableTypes = {GComposableTypeKey::AssetComposableType};
  f.statusTypes = {GComposableStatusType::PrivateComposableStatus, GComposableStatusType::PublishedComposableStatus};
  const ComposableFeedRequest a(f);
  EXPECT_EQ(a, ComposableFeedRequest(f));
  EXPECT_EQ(a.hash(), ComposableFeedRequest(f).hash());
  // Unset fields print as null here, unlike the records, whose text leaves them out.
  EXPECT_EQ(
      a.toString(),
      "ComposableFeedRequest(requestId: r, feedScope: null, composableTypes: [AssetComposableType], statusTypes: "
      "[PrivateComposableStatus, PublishedComposableStatus], ordering: null, nameMatch: null, realityBridge: null, "
      "workspaceId: null, licenseFilter: null, tagFilterBlock: null)");

  auto reversed = f;
  // Lists compare in order, so the same two statuses the other way round make a different request.
  std::swap(reversed.statusTypes[0], reversed.statusTypes[1]);
  EXPECT_NE(a, ComposableFeedRequest(reversed));

  // Filters that never reach the query still tell requests apart.
  auto bridged = f;
  // False is not the same as unset, and in the next variant an empty license list is not the same
  // as no list. Each has to make the request unequal.
  bridged.realityBridge = false;
  auto licensed = f;
  licensed.licenseFilter = std::vector<GComposableLicenseType>{};
  auto tagged = f;
  tagged.tagFilterBlock = GFilterBlockInput::create(
      [](GFilterBlockInputBuilder& b) { b.set_block_type(GFilterBlockType::TagFilterBlock); });
  for (const auto& other : {bridged, licensed, tagged}) {
    const ComposableFeedRequest o(other);
    EXPECT_NE(a, o);
    EXPECT_NE(a.toString(), o.toString());
    // The requests differ as values and as text, yet the variables they send are identical.
    EXPECT_EQ(composableFeedPageReq(a, 0, 5, std::nullopt)->vars().toJson(),
              composableFeedPageReq(o, 0, 5, std::nullopt)->vars().toJson());
  }
  EXPECT_NE(ComposableFeedRequest(bridged).toString().find("realityBridge: false"), std::string::npos);
}

TEST(ComposableFeedQuery, DeletingAnItemFromACachedPage) {
  Json second = fullItem();
  // Only the uid changes: all three items keep the id 11. Deletion therefore has to match on uid,
  // since matching on id would remove every item.
  second["uid"] = "c-12";
  Json third = minimalItem();
  third["uid"] = "c-13";
  auto page = GGetComposableFeedPeekData::fromJson(
      Json{{"__typename", "Query"}, {"getComposablesPeekFeed", {fullItem(), second, third}}});
  // Returns a new page without the matching item and leaves the others in their order; the page
  // passed in is not modified.
  auto after = withoutComposable(*page, "c-12");
  ASSERT_EQ(after->getComposablesPeekFeed().size(), 2u);
  EXPECT_EQ(after->getComposablesPeekFeed()[0].uid(), "c-11");
  EXPECT_EQ(after->getComposablesPeekFeed()[1].uid(), "c-13");
  EXPECT_EQ(after->G__typename(), "Query");
  EXPECT_EQ(page->getComposablesPeekFeed().size(), 3u) << "the cached page itself is unchanged";
  // A uid that is not on the page is no error: the result equals the input, and the same holds for
  // an empty page.
  EXPECT_EQ(*withoutComposable(*page, "absent"), *page);

  auto empty = GGetComposableFeedPeekData::fromJson(Json::object());
  EXPECT_EQ(*withoutComposable(*empty, "c-11"), *empty);
}

}  // namespace
}  // namespace vorlane::gql
