#pragma once

// The per-machine settings, persisted as one JSON text with the discriminator "runtimeType".

#include <optional>
#include <string>
#include <vector>

#include "app/data_models/common/sem_ver.h"
#include "app/utils/json.h"
#include "app/utils/tagged_union.h"

namespace vorlane {

// The variant "default": the loaded settings.
struct LocalSettingsStateInitialized {
  bool initialized = true;
  std::optional<std::string> blenderExecutablePath;
  std::optional<SemVer> blenderExecutableVersion;
  std::optional<std::string> sceneLocationPath;
  std::vector<std::string> userDownloadedComposables;
  bool forceStripeLivemode = false;

  bool operator==(const LocalSettingsStateInitialized&) const = default;
  std::string toString() const;
};

struct LocalSettingsStateUninitialized {
  bool initialized = false;
  bool operator==(const LocalSettingsStateUninitialized&) const = default;
  std::string toString() const;
};

class LocalSettingsState : public TaggedUnion<LocalSettingsStateInitialized, LocalSettingsStateUninitialized> {
 public:
  using TaggedUnion::TaggedUnion;
  LocalSettingsState() : TaggedUnion(LocalSettingsStateUninitialized{}) {}

  static LocalSettingsState defaults() { return LocalSettingsStateInitialized{}; }
  const LocalSettingsStateInitialized* loaded() const { return as<LocalSettingsStateInitialized>(); }

  // Raises JsonReadError (wrong type, unknown or missing "runtimeType") or FormatError (version).
  static LocalSettingsState fromJson(const Json& value);
  Json toJson() const;
  std::string toString() const;
};

}  // namespace vorlane
