/*
 * Ties a connection request to its JSON keys and gives the port a codec of its own, chosen by the
 * AddonPortNumber tag, so an unusable port fails while the request is being read.
 */
#include "app/data_models/three_d_interface/connection_jdi/data_classes/connection_request.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane::record::detail {

// Must stand above the record's macro line: a specialization has to be declared before its first
// use.
template <>
struct Codec<int, AddonPortNumber> {
  static int read(const Json& v) {
    if (!v.is_number()) wrongType(v, "number");
    // Checked before the narrowing: 1e300 or -1 must not become some other port.
    const auto n = json::truncatedInt(v);
    // The empty result is tested first, since reading *n without a value is undefined. 8080.9 has
    // been cut to 8080 and passes; 0.5 becomes 0 and is refused, as is 65536.
    if (!n || *n < 1 || *n > 65535) throw JsonReadError({}, {}, "not a port number (1-65535): " + v.dump());
    return static_cast<int>(*n);
  }
  // No range check on this side; the number goes out as it is held.
  static Json write(int v) { return v; }
};

}  // namespace vorlane::record::detail

namespace vorlane {

constexpr auto ConnectionRequest::fields() {
  return std::tuple{record::field("software_platform", &ConnectionRequest::softwarePlatform),
                    record::field("composable_uid", &ConnectionRequest::composableUid),
                    record::field("connection_id", &ConnectionRequest::connectionId),
                    record::field<AddonPortNumber>("plugin_port", &ConnectionRequest::pluginPort)};
}
VORLANE_DEFINE_VALUE_RECORD(ConnectionRequest)

}  // namespace vorlane
