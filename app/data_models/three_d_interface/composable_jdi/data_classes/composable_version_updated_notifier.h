#pragma once

// Pushed to each connected add-on of a scene when its version information changes.

#include <string_view>

#include "app/data_models/common/value_record.h"
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_info_result.h"

namespace vorlane {

struct ComposableVersionUpdatedNotifier {
  ComposableInfoResult infoResult{};

  static constexpr std::string_view kName = "ComposableVersionUpdatedNotifier";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_WRITTEN_RECORD(ComposableVersionUpdatedNotifier)
};

}  // namespace vorlane
