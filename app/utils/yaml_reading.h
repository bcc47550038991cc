#pragma once

// yaml-cpp lives in an object of its own beside the application (libvorlane_yaml_reading.so),
// opened by the first YAML text read: the landing reads none, and a start maps yaml-cpp no more.
// The two sides meet through this header alone: the object hands the document back as a tree of
// plain nodes, its aliases expanded within bounds.

#include <string>
#include <vector>

namespace vorlane {

struct YamlNode {
  enum class Kind { Null, Scalar, Sequence, Map };
  Kind kind = Kind::Null;
  std::string scalar;  // a scalar's text
  std::string tag;     // "!" for a quoted scalar, "?" for a plain one, else the tag written
  // A sequence's items; a map's keys and values, alternating, in the order written.
  std::vector<YamlNode> items;
};

// What the tree may hold: nodes in all with the aliases expanded (ten levels of ten aliases each
// would expand to ten billion), and levels of nesting (an alias to a node around it never ends).
struct YamlBounds {
  int maxNodes = 0;
  int maxDepth = 0;
};

// Reads `text` into `root`; false, with the reason in `error`, when it is not YAML or goes
// beyond `bounds`.
using YamlRead = bool (*)(const std::string& text, const YamlBounds& bounds, YamlNode& root, std::string& error);
inline constexpr const char* kYamlRead = "vorlane_yaml_read";

}  // namespace vorlane
