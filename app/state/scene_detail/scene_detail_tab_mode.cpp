/*
 * Converts a tab mode to and from text and JSON. key() and fromKey() hold the mapping and the
 * other methods go through them, so a string changed in one alone breaks the round trip.
 */
#include "app/state/scene_detail/scene_detail_tab_mode.h"

#include <stdexcept>

namespace vorlane {

std::string SceneDetailTabMode::key() const {
  return when([] { return std::string("takes"); }, [] { return std::string("renders"); },
              [] { return std::string("sceneFiles"); });
}

SceneDetailTabMode SceneDetailTabMode::fromKey(const std::string& key) {
  if (key == "takes") return takes();
  if (key == "renders") return renders();
  if (key == "sceneFiles") return sceneFiles();
  throw std::invalid_argument("SceneDetailTabMode: unknown runtimeType \"" + key + "\"");
}

std::string SceneDetailTabMode::toString() const { return "SceneDetailTabMode." + key() + "()"; }

// The renders tab becomes {"runtimeType": "renders"}, which fromJson() reads back.
Json SceneDetailTabMode::toJson() const {
  Json j = Json::object();
  j["runtimeType"] = key();
  return j;
}

SceneDetailTabMode SceneDetailTabMode::fromJson(const Json& json) {
  // The order matters: contains() must pass first, because operator[] on a const Json cannot add a
  // missing key.
  if (!json.is_object() || !json.contains("runtimeType") || !json["runtimeType"].is_string()) {
    throw std::invalid_argument("SceneDetailTabMode: no runtimeType");
  }
  return fromKey(json["runtimeType"].get<std::string>());
}

}  // namespace vorlane
