#pragma once

// The answer to a connection request: accepted, with our version and the compositing file's.

#include <optional>
#include <string>
#include <string_view>

#include "app/data_models/common/value_record.h"
#include "app/data_models/three_d_interface/compositor_version.h"

namespace vorlane {

struct ConnectionResponse {
  bool accepted = true;
  std::string hubVersion{};
  std::string compositorVersion{kCompositorVersion};
  // Add-ons have no key for it: kept in the value, never sent.
  std::optional<std::string> errorMessage{};
  std::optional<std::string> connectionId{};

  static constexpr std::string_view kName = "ConnectionResponse";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_WRITTEN_RECORD(ConnectionResponse)
};

}  // namespace vorlane
