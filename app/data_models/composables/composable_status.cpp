// The composable status and licence unions, from their field lists.

#include "app/data_models/composables/composable_status.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

// Names the wire fields of the alternatives that carry data, the two attributed licences and the
// published status; each list stands above its union's macro because a deduced return type is
// unusable before its definition.
constexpr auto ComposableLicenseCcby::fields() { return licenseAttributionFields<ComposableLicenseCcby>(); }

constexpr auto ComposableLicenseAftermarketCCBY4::fields() {
  return licenseAttributionFields<ComposableLicenseAftermarketCCBY4>();
}
VORLANE_DEFINE_RECORD_UNION(ComposableLicense)

constexpr auto ComposableStatusPublished::fields() {
  return std::tuple{record::field("license", &ComposableStatusPublished::license)};
}
VORLANE_DEFINE_RECORD_UNION(ComposableStatus)

}  // namespace vorlane
