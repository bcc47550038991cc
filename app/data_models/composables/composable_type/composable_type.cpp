// The composable, scene and asset kind unions, from their field lists.

#include "app/data_models/composables/composable_type/composable_type.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_RECORD_UNION(SceneType)
VORLANE_DEFINE_RECORD_UNION(AssetType)
VORLANE_DEFINE_RECORD_UNION(ComposableType)

}  // namespace vorlane
