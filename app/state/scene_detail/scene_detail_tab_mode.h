/*
 * Holds one of three tab choices as a comparable value. Code makes one through a named factory,
 * fromKey() or fromJson(), and branches on it with when(), which demands a handler for each
 * choice.
 */
#pragma once

// Which list a scene page shows under its tab bar.

#include <string>

#include "app/utils/json.h"

namespace vorlane {

class SceneDetailTabMode {
 public:
  enum class Kind { takes, renders, sceneFiles };

  SceneDetailTabMode() : kind_(Kind::takes) {}

  static SceneDetailTabMode takes() { return SceneDetailTabMode(Kind::takes); }
  static SceneDetailTabMode renders() { return SceneDetailTabMode(Kind::renders); }
  static SceneDetailTabMode sceneFiles() { return SceneDetailTabMode(Kind::sceneFiles); }

  Kind kind() const { return kind_; }
  // "takes", "renders" or "sceneFiles".
  std::string key() const;
  // Fails on anything but the three keys.
  static SceneDetailTabMode fromKey(const std::string& key);

  // Runs exactly one handler and returns its result. With decltype(auto) all three must return the
  // very same type: a std::string beside a const char* does not compile.
  template <typename OnTakes, typename OnRenders, typename OnSceneFiles>
  decltype(auto) when(OnTakes&& takes, OnRenders&& renders, OnSceneFiles&& sceneFiles) const {
    switch (kind_) {
      case Kind::takes:
        // The parameter hides the static factory of the same name, so this calls the handler.
        return takes();
      case Kind::renders:
        return renders();
      // Leaves the switch for the return below it, so that every path returns a value.
      case Kind::sceneFiles:
        break;
    }
    return sceneFiles();
  }

  bool operator==(const SceneDetailTabMode&) const = default;
  std::size_t hash() const { return static_cast<std::size_t>(kind_); }
  // "SceneDetailTabMode.takes()".
  std::string toString() const;
  Json toJson() const;
  static SceneDetailTabMode fromJson(const Json& json);

 private:
  explicit SceneDetailTabMode(Kind kind) : kind_(kind) {}
  Kind kind_;
};

}  // namespace vorlane
