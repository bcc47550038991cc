#pragma once

// What the running package says about itself.

#include <string>

namespace vorlane {

struct PackageInfo {
  std::string appName;
  std::string version;      // "1.0.0"
  std::string buildNumber;  // an integer written as text
  bool operator==(const PackageInfo&) const = default;

  // The values compiled into this build.
  static PackageInfo current();
};

}  // namespace vorlane
