/*
 * Ties the save answer to its JSON keys, a plain flag and an optional error text.
 */
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_save_response.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto ComposableSaveResponse::fields() {
  // success is false until set, so an answer built with defaults reports a refusal.
  return std::tuple{record::field("success", &ComposableSaveResponse::success),
                    record::field("error_message", &ComposableSaveResponse::errorMessage)};
}
VORLANE_DEFINE_WRITTEN_RECORD(ComposableSaveResponse)

}  // namespace vorlane
