/*
 * Reads collection types, statuses and whole collection records from JSON and checks what they
 * become and what they are written back as. The type name in the JSON picks the variant; a name
 * that is not recognised gives the unknown variant, which still writes the name it was read with.
 * Valid values go through a shared round-trip check, while bad input is compared by the exact
 * error text, which names the field at fault.
 */
#include <gtest/gtest.h>

#include "app/data_models/collections/collection_base.h"
#include "tests/app/data_models/record_checks.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::readFailure;
using testing_records::rewrite;

TEST(CollectionType, ReadsVariantNamesNotApiTypeNames) {
  struct Case {
    const char* json;
    CollectionType type;
    const char* written;
  };
  // The API's own type names, such as "DefaultCollectionType", are not variant names and read as
  // unknown, yet they are written back unchanged so that nothing is lost. An object with no type
  // name at all is written with "unknown". For a carousel the type name is written after the
  // fields, wherever it stood in the input.
  const Case cases[] = {
      {R"({"__typename":"defaultC"})", CollectionType::defaultC(), R"({"__typename":"defaultC"})"},
      {R"({"__typename":"favourite"})", CollectionType::favourite(), R"({"__typename":"favourite"})"},
      {R"({"__typename":"singleAsset"})", CollectionType::singleAsset(), R"({"__typename":"singleAsset"})"},
      {R"({"__typename":"DefaultCollectionType"})", CollectionType::unknown(),
       R"({"__typename":"DefaultCollectionType"})"},
      {R"({"__typename":"FavouriteCollectionType"})", CollectionType::unknown(),
       R"({"__typename":"FavouriteCollectionType"})"},
      {R"({})", CollectionType::unknown(), R"({"__typename":"unknown"})"},
      {R"({"__typename":"storeCarousel","order":["b","a"],"name":"Top"})",
       CollectionTypeStoreCarousel{{"b", "a"}, "Top"},
       R"({"order":["b","a"],"name":"Top","__typename":"storeCarousel"})"},
  };
  for (const auto& c : cases) {
    const CollectionType t = CollectionType::fromJson(Json::parse(c.json));
    // The unknown rows hold different names but are all compared with the plain unknown value, so
    // equality disregards the name that was kept.
    EXPECT_EQ(t, c.type) << c.json;
    EXPECT_EQ(t.toJson().dump(), c.written) << c.json;
    expectRoundTrip(t);
  }
  // The order of a carousel's entries is part of its value: the same two entries swapped make an
  // unequal type with a different hash.
  const CollectionType ab = CollectionTypeStoreCarousel{{"a", "b"}, "Top"};
  const CollectionType ba = CollectionTypeStoreCarousel{{"b", "a"}, "Top"};
  EXPECT_NE(ab, ba);
  EXPECT_NE(ab.hash(), ba.hash());
  // The error points at the exact place: the field for a wrong container, the field with its index
  // for a wrong element. A null element has a message of its own, apart from that for a wrong
  // type.
  EXPECT_EQ(rewrite<CollectionType>(R"({"__typename":"storeCarousel","order":"a","name":"Top"})"),
            "error order: expected list, got string");
  EXPECT_EQ(rewrite<CollectionType>(R"({"__typename":"storeCarousel","order":["a",2],"name":"Top"})"),
            "error order[1]: expected string, got integer");
  EXPECT_EQ(rewrite<CollectionType>(R"({"__typename":"storeCarousel","order":["a",null],"name":"Top"})"),
            "error order[1]: list element is null");
}

TEST(CollectionType, PackExpiryHonoursTheOffset) {
  const CollectionType pack = CollectionType::fromJson(Json::parse(
      R"({"__typename":"pack","name":"P","description":"D","banner_image_download_url":"https://cdn.example/b.png?Signature=x",
          "banner_image_download_expire":"2024-06-01T12:00:00.123456+02:00"})"));
  const auto* p = pack.as<CollectionTypePack>();
  ASSERT_TRUE(p);
  // 12:00 at an offset of two hours ahead is 10:00 in UTC. The offset is applied on reading and
  // not kept, so the value is written back with a Z.
  EXPECT_EQ(p->bannerImageDownloadExpire, Instant::fromCivil(2024, 6, 1, 10, 0, 0, 123456));
  EXPECT_EQ(pack.toJson()["banner_image_download_expire"], "2024-06-01T10:00:00.123456Z");
  expectRoundTrip(pack);
  const CollectionType whole = CollectionType::fromJson(Json::parse(
      R"({"__typename":"pack","name":"P","description":"D","banner_image_download_url":"u",
          "banner_image_download_expire":"2024-06-01T12:00:00+02:00"})"));
  // A time without a fraction is written with three zeros, whereas the one above keeps its six
  // digits.
  EXPECT_EQ(whole.toJson()["banner_image_download_expire"], "2024-06-01T10:00:00.000Z");
  // The text form must leave out the signed query of the banner's address.
  EXPECT_EQ(pack.toString().find("Signature"), std::string::npos) << pack.toString();
  EXPECT_EQ(
      rewrite<CollectionType>(R"({"__typename":"pack","name":"P","description":"D","banner_image_download_url":"u",
          "banner_image_download_expire":"soon"})"),
      "error banner_image_download_expire: Invalid date format soon");
}

TEST(CollectionBase, StatusAndTypeAreRequiredObjects) {
  const char* text = R"({"uid":"c1","created_at":"2024-01-01T00:00:00Z","updated_at":"2024-01-02T00:00:00Z",
    "collection_type":{"__typename":"favourite"},"collection_status":{"__typename":"PublicCollectionStatus"}})";
  const CollectionBase c = CollectionBase::fromJson(Json::parse(text));
  EXPECT_EQ(c.collectionStatus, CollectionStatus::public_());
  expectRoundTrip(c);
  EXPECT_EQ(c.toString(),
            "CollectionBase(uid: c1, createdAt: 2024-01-01 00:00:00.000Z, updatedAt: 2024-01-02 00:00:00.000Z, "
            "collectionType: CollectionType.favourite(), collectionStatus: CollectionStatus.public())");
  Json j = Json::parse(text);
  // An empty object is still an object, so it reads as an unknown status; a bare string in its
  // place fails the whole record.
  j["collection_status"] = Json::object();
  EXPECT_EQ(CollectionBase::fromJson(j).toJson()["collection_status"].dump(), R"({"__typename":"unknown"})");
  j["collection_status"] = "PublicCollectionStatus";
  EXPECT_EQ(readFailure<CollectionBase>(j), "CollectionBase collection_status: expected object, got string");
  const auto a = CollectionStatus::fromJson(Json::parse(R"({"__typename":"HiddenCollectionStatus"})"));
  // As with collection types, an unrecognised status equals the unknown one but keeps its name for
  // writing.
  EXPECT_EQ(a, CollectionStatus::unknown());
  EXPECT_EQ(a.toJson().dump(), R"({"__typename":"HiddenCollectionStatus"})");
}
