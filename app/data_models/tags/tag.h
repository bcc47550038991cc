#pragma once

// Universal tags of scenes and assets: a key/value label with a weight, and its summary form.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"

namespace vorlane {

namespace gql {
class GTagPeek;
}

struct TagSynced {
  static constexpr std::string_view kName = "synced", kText = "synced";
  std::string uid;
  std::string key;
  std::string value;
  std::int64_t weight = 0;

  VORLANE_RECORD_FIELDS
};
// A tag made here and not yet synced: known by its id, the rest may be missing.
struct TagFreshTag {
  static constexpr std::string_view kName = "freshTag", kText = "freshTag";
  std::string id;
  std::string uid;
  std::string key;
  std::string value;
  std::int64_t weight = 0;

  VORLANE_RECORD_FIELDS
};

// Every "runtimeType" but "freshTag" reads as synced, which keeps the text.
class Tag : public record::RecordUnion<Tag, TagSynced, TagFreshTag> {
 public:
  static constexpr std::string_view kName = "Tag";
  static constexpr std::string_view kKey = "runtimeType";
  static constexpr std::size_t kFallback = 0;
  VORLANE_RECORD_UNION(Tag)
};

struct TagPeekSynced {
  static constexpr std::string_view kName = "synced", kText = "synced";
  std::string uid;
  std::string value;
  std::string key;
  std::int64_t weight = 0;

  VORLANE_RECORD_FIELDS
};

// Built from the API only; its JSON form travels with the records that hold it.
class TagPeek : public record::RecordUnion<TagPeek, TagPeekSynced> {
 public:
  static constexpr std::string_view kName = "TagPeek";
  static constexpr std::string_view kKey = "runtimeType";
  VORLANE_RECORD_UNION(TagPeek)

  // The API's featured collection uid is not kept.
  static TagPeek fromGql(const gql::GTagPeek& tag);
};

}  // namespace vorlane
