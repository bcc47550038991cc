/*
 * Converts the manifest to YAML and back by way of JSON, so that the keys are named only in toJson
 * and fromJson.
 */
#include "app/data_models/common/scene_file.h"

#include "app/utils/text_form.h"
#include "app/utils/yaml_map_converter.h"
#include "app/utils/yaml_writer.h"

namespace vorlane {

std::string SceneFile::toString() const {
  return text::TextForm("SceneFile.v0_0_1")
      .field("composableUid", composableUid)
      .field("versionUid", versionUid)
      .field("version", version)
      .str();
}

Json SceneFile::toJson() const {
  return Json{{"composable_uid", composableUid}, {"version_uid", versionUid}, {"version", version}};
}

SceneFile SceneFile::fromJson(const Json& json) {
  const json::Reader r(json, "SceneFile");
  // The values are matched to members by position, and all three are strings: a wrong order would
  // still compile. The version is kept as read, without a comparison to kCurrentVersion.
  return SceneFile{r.requireString("composable_uid"), r.requireString("version_uid"), r.requireString("version")};
}

std::string SceneFile::toYaml() const { return YamlWriter().write(toJson()); }

SceneFile SceneFile::fromYaml(const std::string& text) {
  const YamlNode node = YamlMapConverter::parse(text);
  // A list or a single value at the top is refused here, before toMap.
  if (node.kind != YamlNode::Kind::Map) throw JsonReadError("", "SceneFile", "expected a YAML map");
  return fromJson(YamlMapConverter::toMap(node));
}

}  // namespace vorlane
