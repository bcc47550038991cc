/*
 * Describes a collection as a value record holding two tagged unions, one for its visibility and
 * one for its kind. Each variant is a small struct whose kText is the text that stands for it
 * under the union's kKey, "__typename"; only the pack and store carousel variants carry data. A
 * factory returns a variant struct, which converts to the union. The field lists are defined in
 * the source file, so a new data member needs an entry there as well.
 */
#pragma once

// The summary of a collection a composable belongs to, with its kind and visibility.

#include <string>
#include <string_view>
#include <vector>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/utils/instant.h"

namespace vorlane {

// In this union kName and kText differ: kName is the short variant name, while kText is the type
// name found under "__typename", here "PrivateCollectionStatus". Changing kText changes which
// outside data matches.
struct CollectionStatusPrivate {
  static constexpr std::string_view kName = "private", kText = "PrivateCollectionStatus";
};
struct CollectionStatusPublic {
  static constexpr std::string_view kName = "public", kText = "PublicCollectionStatus";
};
struct CollectionStatusDeleted {
  static constexpr std::string_view kName = "deleted", kText = "DeletedCollectionStatus";
};
// Unlike its siblings, this variant uses the plain word "unknown" for both texts and has no type
// name of its own.
struct CollectionStatusUnknown {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

class CollectionStatus : public record::RecordUnion<CollectionStatus, CollectionStatusPrivate, CollectionStatusPublic,
                                                    CollectionStatusDeleted, CollectionStatusUnknown> {
 public:
  static constexpr std::string_view kName = "CollectionStatus";
  static constexpr std::string_view kKey = "__typename";
  VORLANE_RECORD_UNION(CollectionStatus)

  static CollectionStatus private_() { return CollectionStatusPrivate{}; }
  // The trailing underscore is needed because `public` is a keyword, as `private` is.
  static CollectionStatus public_() { return CollectionStatusPublic{}; }
  static CollectionStatus deleted() { return CollectionStatusDeleted{}; }
  static CollectionStatus unknown() { return CollectionStatusUnknown{}; }
};

// The discriminators are the variant names, not the API's type names.
struct CollectionTypeDefaultC {
  static constexpr std::string_view kName = "defaultC", kText = "defaultC";
};
struct CollectionTypeFavourite {
  static constexpr std::string_view kName = "favourite", kText = "favourite";
};
// One of the two kinds with data. The banner's address comes with the instant it expires, so the
// two members belong together and should be replaced together.
struct CollectionTypePack {
  static constexpr std::string_view kName = "pack", kText = "pack";
  std::string name;
  std::string description;
  std::string bannerImageDownloadUrl;
  // Any offset and sub-millisecond digits are honoured.
  Instant bannerImageDownloadExpire{};

  VORLANE_RECORD_FIELDS
};
struct CollectionTypeSingleAsset {
  static constexpr std::string_view kName = "singleAsset", kText = "singleAsset";
};
struct CollectionTypeStoreCarousel {
  static constexpr std::string_view kName = "storeCarousel", kText = "storeCarousel";
  std::vector<std::string> order{};
  std::string name;

  VORLANE_RECORD_FIELDS
};
struct CollectionTypeUnknown {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

// Pack and store carousel have no factory below, since they need data: fill in the variant struct
// and let it convert to the union, as the factories do with the empty ones.
class CollectionType
    : public record::RecordUnion<CollectionType, CollectionTypeDefaultC, CollectionTypeFavourite, CollectionTypePack,
                                 CollectionTypeSingleAsset, CollectionTypeStoreCarousel, CollectionTypeUnknown> {
 public:
  static constexpr std::string_view kName = "CollectionType";
  static constexpr std::string_view kKey = "__typename";
  VORLANE_RECORD_UNION(CollectionType)

  static CollectionType defaultC() { return CollectionTypeDefaultC{}; }
  static CollectionType favourite() { return CollectionTypeFavourite{}; }
  static CollectionType singleAsset() { return CollectionTypeSingleAsset{}; }
  static CollectionType unknown() { return CollectionTypeUnknown{}; }
};

// Kind and visibility are separate unions, so any kind can be paired with any status.
struct CollectionBase {
  std::string uid;
  Instant createdAt{};
  Instant updatedAt{};
  CollectionType collectionType{};
  CollectionStatus collectionStatus{};

  static constexpr std::string_view kName = "CollectionBase";
  VORLANE_VALUE_RECORD(CollectionBase)
};

}  // namespace vorlane
