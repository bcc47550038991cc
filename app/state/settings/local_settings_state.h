/*
 * Two variants of one tagged settings value: the loaded settings and a placeholder for the time
 * before they are loaded. LocalSettingsState wraps them through FieldUnion, which takes each
 * variant's kName and fields() as its description. Readers call loaded() and must handle null, the
 * result while the placeholder is held.
 */
#pragma once

// The per-machine settings, persisted as one JSON text with the discriminator "runtimeType".

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/data_models/common/sem_ver.h"
#include "app/utils/field_union.h"
#include "app/utils/json.h"

namespace vorlane {

// The variant "default": the loaded settings.
struct LocalSettingsStateInitialized {
  bool initialized = true;
  std::optional<std::string> blenderExecutablePath;
  std::optional<SemVer> blenderExecutableVersion;
  std::optional<std::string> sceneLocationPath;
  std::vector<std::string> userDownloadedComposables;
  bool forceStripeLivemode = false;
  static constexpr const char* kName = "default";
  // Pairs each member with its text name. A member added to the struct but not here still counts
  // in operator==, yet stays out of whatever works from this tuple.
  auto fields() const {
    return std::tuple{unionField("initialized", initialized),
                      unionField("blenderExecutablePath", blenderExecutablePath),
                      unionField("blenderExecutableVersion", blenderExecutableVersion),
                      unionField("sceneLocationPath", sceneLocationPath),
                      unionField("userDownloadedComposables", userDownloadedComposables),
                      unionField("forceStripeLivemode", forceStripeLivemode)};
  }

  bool operator==(const LocalSettingsStateInitialized&) const = default;
};

struct LocalSettingsStateUninitialized {
  bool initialized = false;
  static constexpr const char* kName = "uninitialized";
  auto fields() const { return std::tuple{unionField("initialized", initialized)}; }
  bool operator==(const LocalSettingsStateUninitialized&) const = default;
};

class LocalSettingsState
    : public FieldUnion<LocalSettingsState, LocalSettingsStateInitialized, LocalSettingsStateUninitialized> {
 public:
  static constexpr const char* kName = "LocalSettingsState";
  using FieldUnion::FieldUnion;
  // Default construction gives the placeholder, while defaults() gives loaded settings with no
  // paths, no version, an empty composable list and forceStripeLivemode false.
  LocalSettingsState() : FieldUnion(LocalSettingsStateUninitialized{}) {}

  static LocalSettingsState defaults() { return LocalSettingsStateInitialized{}; }
  const LocalSettingsStateInitialized* loaded() const { return as<LocalSettingsStateInitialized>(); }

  // Raises JsonReadError (wrong type, unknown or missing "runtimeType") or FormatError (version).
  static LocalSettingsState fromJson(const Json& value);
  Json toJson() const;
};

}  // namespace vorlane
