#pragma once

#include <string>
#include <vector>

#include "tools/gqlgen/model.h"

namespace vorlane::gqlgen {

// File stem and identifier of an area ("fcm-tokens" -> "fcm_tokens").
std::string areaIdentifier(const std::string& area);

struct EmitOptions {
  std::string includePrefix = "gql/";  // folder of the generated files below the include root
  bool selfRegister = false;           // each area adds itself to the registry
};

// The list kind of a list field: its element type and the elements' nullability ("[GFoo!]").
std::string listKindName(const ValueType& t);

std::string emitHeader(const AreaModel& area, const std::vector<AreaModel>& all, const EmitOptions& options);
std::string emitSource(const AreaModel& area, const std::vector<AreaModel>& all, const EmitOptions& options);
std::string emitRegistry(const std::vector<AreaModel>& all);
// Every generated kind, one per line: "<family> <name>".
std::string listing(const std::vector<AreaModel>& all);

}  // namespace vorlane::gqlgen
