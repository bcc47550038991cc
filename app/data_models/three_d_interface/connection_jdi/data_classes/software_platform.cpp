/*
 * Reads a platform by checking the JSON's shape and ignoring its content.
 */
#include "app/data_models/three_d_interface/connection_jdi/data_classes/software_platform.h"

namespace vorlane {

SoftwarePlatform SoftwarePlatform::fromJson(const Json& json) {
  // The one condition on the input: {} and {"a": 1} give equal values.
  json::requireObject(json, kName);
  return blender();
}

}  // namespace vorlane
