#pragma once

// The version information of one scene, in an information answer and in every notice.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/data_models/common/value_record.h"

namespace vorlane {

struct ComposableInfoResult {
  std::string composableName{};
  std::int64_t backendContentVersion = 0;
  std::string updatedAt{};
  bool updating = false;
  std::string updateMessage{};
  std::optional<std::string> errorMessage{};

  static constexpr std::string_view kName = "ComposableInfoResult";
  static constexpr bool kOmitsAbsent = true;
  static constexpr auto fields() {
    return std::tuple{record::field("composable_name", &ComposableInfoResult::composableName),
                      record::field("backend_content_version", &ComposableInfoResult::backendContentVersion),
                      record::field("updated_at", &ComposableInfoResult::updatedAt),
                      record::field("updating", &ComposableInfoResult::updating),
                      record::field("update_message", &ComposableInfoResult::updateMessage),
                      record::field("error_message", &ComposableInfoResult::errorMessage)};
  }
  VORLANE_WRITTEN_RECORD(ComposableInfoResult)
};

}  // namespace vorlane
