/*
 * Holds the key tables of the tag forms, from which the union macros build their reading and
 * writing, and converts the API's tag summary into a TagPeek.
 */
#include "app/data_models/tags/tag.h"

#include "app/data_models/common/value_record_impl.h"
#include "gql/tags/tag_peek.h"

namespace vorlane {

constexpr auto TagSynced::fields() {
  return std::tuple{record::field("uid", &TagSynced::uid), record::field("key", &TagSynced::key),
                    record::field("value", &TagSynced::value), record::field("weight", &TagSynced::weight)};
}

constexpr auto TagFreshTag::fields() {
  // Only the id has to be present; the other keys may be missing and then keep their defaults.
  return std::tuple{record::field("id", &TagFreshTag::id), record::field("uid", &TagFreshTag::uid).orDefault(),
                    record::field("key", &TagFreshTag::key).orDefault(),
                    record::field("value", &TagFreshTag::value).orDefault(),
                    record::field("weight", &TagFreshTag::weight).orDefault()};
}
VORLANE_DEFINE_RECORD_UNION(Tag)

constexpr auto TagPeekSynced::fields() {
  return std::tuple{record::field("uid", &TagPeekSynced::uid), record::field("value", &TagPeekSynced::value),
                    record::field("key", &TagPeekSynced::key), record::field("weight", &TagPeekSynced::weight)};
}
VORLANE_DEFINE_RECORD_UNION(TagPeek)

TagPeek TagPeek::fromGql(const gql::GTagPeek& tag) {
  // The values are positional and follow TagPeekSynced, where value comes before key. Both are
  // text, so swapping them would still compile.
  return TagPeekSynced{tag.uid(), tag.value(), tag.key(), tag.weight()};
}

}  // namespace vorlane
