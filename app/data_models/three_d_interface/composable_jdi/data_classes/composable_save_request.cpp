/*
 * Ties the save request to its JSON keys: the scene's uid and the path of its blend file.
 */
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_save_request.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto ComposableSaveRequest::fields() {
  // The request carries a path and not the file's content.
  return std::tuple{record::field("composable_uid", &ComposableSaveRequest::composableUid),
                    record::field("blend_file_path", &ComposableSaveRequest::blendFilePath)};
}
VORLANE_DEFINE_VALUE_RECORD(ComposableSaveRequest)

}  // namespace vorlane
