/*
 * Fills a PackageInfo from constants compiled into the build, turning the numeric build number
 * into text.
 */
#include "app/platform/package_info.h"

#include "build_info.h"

namespace vorlane {

PackageInfo PackageInfo::current() {
  return PackageInfo{build_info::kAppName, build_info::kVersion, std::to_string(build_info::kBuildNumber)};
}

}  // namespace vorlane
