// The YAML reading object: yaml-cpp's documents as plain trees (app/utils/yaml_reading.h).

#include <yaml-cpp/yaml.h>

#include <string>
#include <type_traits>

#include "app/utils/yaml_reading.h"

namespace vorlane {
namespace {

// Thrown by copy() to leave the whole recursion at once; its text becomes the caller's error.
struct BoundsPassed {
  std::string what;
};

// The bounds are checked as the walk meets each node, before the node is copied: a document of
// aliases is never expanded past them.
void copy(const YAML::Node& from, YamlNode& to, int depth, const YamlBounds& bounds, int& nodesLeft) {
  // One count is shared by the whole walk, and containers, keys and values each take one from it.
  // With maxNodes 3, {a: b} just fits (map, key, value) and a fourth node throws.
  if (--nodesLeft < 0) throw BoundsPassed{"more than " + std::to_string(bounds.maxNodes) + " nodes"};
  switch (from.Type()) {
    case YAML::NodeType::Scalar:
      to.kind = YamlNode::Kind::Scalar;
      to.scalar = from.Scalar();
      // yaml-cpp tags a plain scalar "?" and a quoted one "!", so the tag tells 12 from "12".
      to.tag = from.Tag();
      return;
    case YAML::NodeType::Sequence:
    case YAML::NodeType::Map:
      break;
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined:
      to.kind = YamlNode::Kind::Null;
      return;
  }
  // Only containers are tested. With maxDepth 1 a list of scalars passes at depth 0, while a list
  // inside it, at depth 1, throws even if empty.
  if (depth >= bounds.maxDepth) throw BoundsPassed{"nested deeper than " + std::to_string(bounds.maxDepth) + " levels"};
  if (from.IsMap()) {
    to.kind = YamlNode::Kind::Map;
    for (const auto& entry : from) {
      // Keys and values alternate in items: {a: 1, b: 2} becomes a, 1, b, 2.
      copy(entry.first, to.items.emplace_back(), depth + 1, bounds, nodesLeft);
      copy(entry.second, to.items.emplace_back(), depth + 1, bounds, nodesLeft);
    }
  } else {
    to.kind = YamlNode::Kind::Sequence;
    for (const auto& item : from) copy(item, to.items.emplace_back(), depth + 1, bounds, nodesLeft);
  }
}

}  // namespace
}  // namespace vorlane

extern "C" __attribute__((visibility("default"))) bool vorlane_yaml_read(const std::string& text,
                                                                         const vorlane::YamlBounds& bounds,
                                                                         vorlane::YamlNode& root, std::string& error) {
  try {
    int nodesLeft = bounds.maxNodes;
    // copy() appends to items, so the root must start out empty.
    root = vorlane::YamlNode();
    vorlane::copy(YAML::Load(text), root, 0, bounds, nodesLeft);
    return true;
  } catch (const YAML::Exception& e) {
    error = e.what();
  } catch (const vorlane::BoundsPassed& passed) {
    error = passed.what;
  }
  // Drops the part copied before the failure, so the caller never gets half a document.
  root = vorlane::YamlNode();
  return false;
}

static_assert(std::is_same_v<decltype(&vorlane_yaml_read), vorlane::YamlRead>);
