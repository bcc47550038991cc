#pragma once

// An add-on announces itself for the scene it has open, with the port it hears notices on.

#include <string>
#include <string_view>
#include <tuple>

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
  static constexpr auto fields() {
    return std::tuple{record::field("software_platform", &ConnectionRequest::softwarePlatform),
                      record::field("composable_uid", &ConnectionRequest::composableUid),
                      record::field("connection_id", &ConnectionRequest::connectionId),
                      record::field<AddonPortNumber>("plugin_port", &ConnectionRequest::pluginPort)};
  }
  VORLANE_VALUE_RECORD(ConnectionRequest)
};

}  // namespace vorlane
