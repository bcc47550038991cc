/*
 * Ties a scene's version information to its JSON keys. The same record is nested in the
 * information answer and in the update notice, so a changed key here alters both messages.
 */
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_info_result.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto ComposableInfoResult::fields() {
  // Only error_message is optional; update_message is a plain string and is empty, not absent,
  // when nothing is set.
  return std::tuple{record::field("composable_name", &ComposableInfoResult::composableName),
                    record::field("backend_content_version", &ComposableInfoResult::backendContentVersion),
                    record::field("updated_at", &ComposableInfoResult::updatedAt),
                    record::field("updating", &ComposableInfoResult::updating),
                    record::field("update_message", &ComposableInfoResult::updateMessage),
                    record::field("error_message", &ComposableInfoResult::errorMessage)};
}
VORLANE_DEFINE_WRITTEN_RECORD(ComposableInfoResult)

}  // namespace vorlane
