#include "app/state/updater/app_cast.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

#include "app/utils/text_form.h"

namespace vorlane {

std::int64_t parseBuildNumber(const std::string& text) {
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument("build number is not an integer: " + text);
  }
  return v;
}

std::string AppCast::toString() const {
  return text::TextForm("AppCast").field("buildVersion", buildVersion).field("buildNumber", buildNumber).str();
}

AppCast AppCast::fromJson(const Json& value) {
  json::Reader r(json::requireObject(value, "AppCast"), "AppCast");
  return AppCast{r.requireString("build_version"), r.requireString("build_number")};
}

Json AppCast::toJson() const { return Json{{"build_version", buildVersion}, {"build_number", buildNumber}}; }

bool AppCast::isNewerThan(const std::string& packageBuildNumber) const {
  return parseBuildNumber(packageBuildNumber) < parseBuildNumber(buildNumber);
}

}  // namespace vorlane
