// The version status union, from its field lists.

#include "app/data_models/composables/composable_version_status.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto BuildingComposableVersionStatus::fields() {
  return std::tuple{record::field("stage", &BuildingComposableVersionStatus::stage)};
}

// An aggregate of one failure kind and two optional texts, listed in member order.
constexpr auto FailedComposableVersionStatus::fields() {
  return std::tuple{record::field("error", &FailedComposableVersionStatus::error),
                    record::field("message", &FailedComposableVersionStatus::message),
                    record::field("stack_trace", &FailedComposableVersionStatus::stackTrace)};
}
// Stands after both field lists, since their deduced return types must be known before use.
// Statuses without a list hold no data of their own.
VORLANE_DEFINE_RECORD_UNION(ComposableVersionStatus)

}  // namespace vorlane
