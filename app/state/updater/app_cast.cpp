/*
 * Converts the update feed's record to and from JSON and orders builds by the integer value of
 * their numbers, so "99" is older than "140", where a text comparison would say the opposite.
 */
#include "app/state/updater/app_cast.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

#include "app/utils/text_form.h"

namespace vorlane {

std::string AppCast::toString() const {
  return text::TextForm("AppCast").field("buildVersion", buildVersion).field("buildNumber", buildNumber).str();
}

AppCast AppCast::fromJson(const Json& value) {
  json::Reader r(json::requireObject(value, "AppCast"), "AppCast");
  return AppCast{r.requireString("build_version"), r.requireString("build_number")};
}

Json AppCast::toJson() const { return Json{{"build_version", buildVersion}, {"build_number", buildNumber}}; }

// Equal numbers give false.
bool AppCast::isNewerThan(const std::string& packageBuildNumber) const {
  return parseBuildNumber(packageBuildNumber) < parseBuildNumber(buildNumber);
}

}  // namespace vorlane
