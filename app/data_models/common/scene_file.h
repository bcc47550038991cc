#pragma once

// The manifest "scene.yaml" of a scene folder: which scene and scene version the folder holds.

#include <string>

#include "app/utils/json.h"

namespace vorlane {

// The single manifest format, version 0.0.1.
struct SceneFile {
  static constexpr char kCurrentVersion[] = "0.0.1";

  std::string composableUid;
  std::string versionUid;
  std::string version = kCurrentVersion;

  bool operator==(const SceneFile&) const = default;
  // "SceneFile.v0_0_1(composableUid: ..., versionUid: ..., version: ...)"
  std::string toString() const;

  // {"composable_uid", "version_uid", "version"}; reading always gives v0_0_1, whatever the
  // version says, and requires all three texts (else JsonReadError).
  Json toJson() const;
  static SceneFile fromJson(const Json& json);

  // The manifest text: three lines, no line feed after the last.
  std::string toYaml() const;
  // Reads a manifest text. Malformed YAML raises FormatError; anything but a map with the three
  // texts raises JsonReadError.
  static SceneFile fromYaml(const std::string& text);
};

}  // namespace vorlane
