/*
 * Ties the information answer to its JSON keys, with the result nested as a record of its own.
 */
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_info_response.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto ComposableInfoResponse::fields() {
  // Two independent optionals: the type does not stop both from being set, so the code that fills
  // them must choose one.
  return std::tuple{record::field("info_result", &ComposableInfoResponse::infoResult),
                    record::field("error_message", &ComposableInfoResponse::errorMessage)};
}
VORLANE_DEFINE_WRITTEN_RECORD(ComposableInfoResponse)

}  // namespace vorlane
