/*
 * Looks up the YAML reading function on the first call and returns the same pointer to later
 * callers.
 */
#include "app/utils/yaml_reading.h"

#include "app/utils/library_on_first_use.h"

namespace vorlane {

YamlRead yamlRead() {
  static const auto read = LibraryOnFirstUse::entryBesideThisCode<YamlRead>(
      QStringLiteral("libvorlane_yaml_reading.so"), "the YAML reading", kYamlRead);
  return read;
}

}  // namespace vorlane
