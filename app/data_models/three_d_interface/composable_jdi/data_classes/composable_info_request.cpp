/*
 * Ties the information request to its two JSON keys, the scene's uid and the uid of the version in
 * question.
 */
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_info_request.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

// Both members are plain strings, so an empty uid has to be told apart by whoever handles the
// request.
constexpr auto ComposableInfoRequest::fields() {
  return std::tuple{record::field("composable_uid", &ComposableInfoRequest::composableUid),
                    record::field("composable_version_uid", &ComposableInfoRequest::composableVersionUid)};
}
VORLANE_DEFINE_VALUE_RECORD(ComposableInfoRequest)

}  // namespace vorlane
