/*
 * Ties the update notice to its single JSON key, info_result, the same key that the information
 * answer uses.
 */
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_version_updated_notifier.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto ComposableVersionUpdatedNotifier::fields() {
  // Unlike in the answer, the result is not optional here.
  return std::tuple{record::field("info_result", &ComposableVersionUpdatedNotifier::infoResult)};
}
VORLANE_DEFINE_WRITTEN_RECORD(ComposableVersionUpdatedNotifier)

}  // namespace vorlane
