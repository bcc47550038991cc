#include "app/data_models/collections/collection_base.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_RECORD_UNION(CollectionStatus)
VORLANE_DEFINE_RECORD_UNION(CollectionType)
VORLANE_DEFINE_VALUE_RECORD(CollectionBase)

}  // namespace vorlane
