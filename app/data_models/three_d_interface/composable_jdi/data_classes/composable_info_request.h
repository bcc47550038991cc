#pragma once

// An add-on asks for the version information of its scene.

#include <string>
#include <string_view>
#include <tuple>

#include "app/data_models/common/value_record.h"

namespace vorlane {

struct ComposableInfoRequest {
  std::string composableUid{};
  std::string composableVersionUid{};

  static constexpr std::string_view kName = "ComposableInfoRequest";
  static constexpr bool kOmitsAbsent = true;
  static constexpr auto fields() {
    return std::tuple{record::field("composable_uid", &ComposableInfoRequest::composableUid),
                      record::field("composable_version_uid", &ComposableInfoRequest::composableVersionUid)};
  }
  VORLANE_VALUE_RECORD(ComposableInfoRequest)
};

}  // namespace vorlane
