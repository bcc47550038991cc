// The splat records, from their field lists.

#include "app/data_models/composables/splat/splat.h"
#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_RECORD_UNION(SplatArtifactType)
VORLANE_DEFINE_VALUE_RECORD(SplatArtifact)
VORLANE_DEFINE_VALUE_RECORD(SplatCamera)
VORLANE_DEFINE_VALUE_RECORD(SplatSceneExtras)
VORLANE_DEFINE_RECORD_UNION(SplatStatus)
VORLANE_DEFINE_VALUE_RECORD(Splat)

}  // namespace vorlane
