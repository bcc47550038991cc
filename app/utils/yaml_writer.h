#pragma once

// The YAML text of a JSON-like value, as the scene manifests are written: maps and lists in block
// style indented by two spaces per level, texts always double-quoted.

#include <string>

#include "app/utils/json.h"

namespace vorlane {

class YamlWriter {
 public:
  static constexpr int kIndent = 2;

  // The YAML text of a value, without white space at its start and end.
  std::string write(const Json& value) const;

 private:
  std::string writeInternal(const Json& value, int level) const;
  std::string writeMap(const Json& map, int level) const;
  std::string writeList(const Json& list, int level) const;
};

// A text as a YAML double-quoted scalar. Backslashes, double quotes, line breaks and other control
// characters are escaped, so that no value can change the structure of the document.
std::string yamlQuoted(const std::string& text);

}  // namespace vorlane
