#pragma once

// Turns a parsed YAML document into plain JSON values: maps with text keys, lists, and scalars
// resolved as YAML's core schema does (null, booleans, integers, reals, texts).

#include <string>

#include "app/utils/instant.h"
#include "app/utils/json.h"
#include "app/utils/yaml_reading.h"

namespace vorlane::YamlMapConverter {

// A YAML map as a JSON object whose keys are the text forms of the parsed keys, in parsed order.
// Raises std::invalid_argument when the node is not a map, FormatError when two keys have the same
// text form.
Json toMap(const YamlNode& map);

// Maps by toMap, lists item by item, scalars as their resolved values.
Json convertNode(const YamlNode& node);

// Parses a YAML text; malformed YAML (not UTF-8, a map holding a key twice, deeper than outside
// JSON may nest, too large with its aliases expanded) raises FormatError.
YamlNode parse(const std::string& text);

}  // namespace vorlane::YamlMapConverter
