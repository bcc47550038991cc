#pragma once

// The update feed's record of the newest build.

#include <cstdint>
#include <string>

#include "app/state/version/build_number.h"
#include "app/utils/json.h"

namespace vorlane {

struct AppCast {
  std::string buildVersion;
  std::string buildNumber;
  bool operator==(const AppCast&) const = default;
  std::string toString() const;
  // Raises JsonReadError for anything but an object with both texts.
  static AppCast fromJson(const Json& value);
  Json toJson() const;
  // Whether this build is newer than `packageBuildNumber`; raises std::invalid_argument when
  // either number is no decimal integer.
  bool isNewerThan(const std::string& packageBuildNumber) const;
};

}  // namespace vorlane
