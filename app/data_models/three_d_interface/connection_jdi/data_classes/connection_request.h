#pragma once

// An add-on announces itself for the scene it has open, with the port it hears notices on.

#include <string>
#include <string_view>

#include "app/data_models/common/value_record.h"
#include "app/data_models/three_d_interface/connection_jdi/data_classes/software_platform.h"

namespace vorlane {

// Codec tag: any JSON number cut toward zero, which must then be a TCP port (1-65535).
struct AddonPortNumber {};

struct ConnectionRequest {
  SoftwarePlatform softwarePlatform{};
  std::string composableUid{};
  std::string connectionId{};
  int pluginPort = 0;

  static constexpr std::string_view kName = "ConnectionRequest";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_VALUE_RECORD(ConnectionRequest)
};

}  // namespace vorlane
