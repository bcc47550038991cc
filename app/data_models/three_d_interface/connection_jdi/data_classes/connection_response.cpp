/*
 * Ties the connection answer to its JSON keys, with the hub's and the compositing file's versions
 * side by side.
 */
#include "app/data_models/three_d_interface/connection_jdi/data_classes/connection_response.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto ConnectionResponse::fields() {
  // notWritten() keeps error_message out of the JSON even when it is set, so accepted is what
  // tells an add-on the outcome; it starts as true and must be cleared to refuse.
  return std::tuple{record::field("accepted", &ConnectionResponse::accepted),
                    record::field("hub_version", &ConnectionResponse::hubVersion),
                    record::field("compositor_version", &ConnectionResponse::compositorVersion),
                    record::field("error_message", &ConnectionResponse::errorMessage).notWritten(),
                    record::field("connection_id", &ConnectionResponse::connectionId)};
}
VORLANE_DEFINE_WRITTEN_RECORD(ConnectionResponse)

}  // namespace vorlane
