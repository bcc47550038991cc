/*
 * Converts the local settings to and from JSON, with "runtimeType" telling the two alternatives
 * apart. The names and keys written by toJson() must stay those that fromJson() reads, or settings
 * stored earlier are lost to the reader.
 */
#include "app/state/settings/local_settings_state.h"

namespace vorlane {

namespace {
constexpr char kTypeName[] = "LocalSettingsState";
}  // namespace

// An exception from here makes LocalSettingsController::load() set the text aside and use the
// defaults.
LocalSettingsState LocalSettingsState::fromJson(const Json& value) {
  const Json& object = json::requireObject(value, kTypeName);
  const std::string type = json::unionType(object, kTypeName, {"default", "uninitialized"});
  json::Reader r(object, kTypeName);
  if (type == "uninitialized") {
    return LocalSettingsStateUninitialized{r.optionalBool("initialized").value_or(false)};
  }
  LocalSettingsStateInitialized s;
  // A missing flag means true here but false in the uninitialized alternative, so each falls back
  // to its own normal value.
  s.initialized = r.optionalBool("initialized").value_or(true);
  s.blenderExecutablePath = r.optionalString("blender_executable_path");
  if (auto v = r.optionalString("blender_executable_version")) s.blenderExecutableVersion = SemVer::parse(*v);
  s.sceneLocationPath = r.optionalString("scene_location_path");
  s.userDownloadedComposables = r.stringList("user_downloaded_composables");
  s.forceStripeLivemode = r.optionalBool("force_stripe_livemode").value_or(false);
  return s;
}

Json LocalSettingsState::toJson() const {
  // An absent value is written as null, not left out.
  auto orNull = [](const auto& opt) -> Json {
    if (!opt) return nullptr;
    // Must be decided at compile time: the string fields have no toString(), so a plain if would
    // not compile. The version is stored as text, which fromJson() parses back.
    if constexpr (std::is_same_v<std::decay_t<decltype(*opt)>, SemVer>) {
      return opt->toString();
    } else {
      return *opt;
    }
  };
  return match(
      [&](const LocalSettingsStateInitialized& s) {
        Json j = Json::object();
        j["initialized"] = s.initialized;
        j["blender_executable_path"] = orNull(s.blenderExecutablePath);
        j["blender_executable_version"] = orNull(s.blenderExecutableVersion);
        j["scene_location_path"] = orNull(s.sceneLocationPath);
        j["user_downloaded_composables"] = s.userDownloadedComposables;
        j["force_stripe_livemode"] = s.forceStripeLivemode;
        j["runtimeType"] = "default";
        return j;
      },
      [](const LocalSettingsStateUninitialized& s) {
        Json j = Json::object();
        j["initialized"] = s.initialized;
        j["runtimeType"] = "uninitialized";
        return j;
      });
}

}  // namespace vorlane
