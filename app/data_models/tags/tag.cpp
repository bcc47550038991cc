#include "app/data_models/tags/tag.h"

#include "app/data_models/common/value_record_impl.h"
#include "gql/tags/tag_peek.h"

namespace vorlane {

VORLANE_DEFINE_RECORD_UNION(Tag)
VORLANE_DEFINE_RECORD_UNION(TagPeek)

TagPeek TagPeek::fromGql(const gql::GTagPeek& tag) {
  return TagPeekSynced{tag.uid(), tag.value(), tag.key(), tag.weight()};
}

}  // namespace vorlane
