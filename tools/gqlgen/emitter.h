#pragma once

#include <string>
#include <vector>

#include "tools/gqlgen/model.h"

namespace vorlane::gqlgen {

struct EmitOptions {
  std::string includePrefix = "gql/";  // folder of the generated files below the include root
  bool selfRegister = false;           // each area adds itself to the registry
};

// The list kind of a list field: its element type and the elements' nullability ("[GFoo!]").
std::string listKindName(const ValueType& t);

// The header stem of an operation, fragment or schema type ("GetARSky" -> "get_ar_sky").
std::string snakeName(const std::string& name);

struct GeneratedFile {
  std::string path;  // below the include root, e.g. "gql/jobs/job.h"
  std::string content;
};

// Every file of the areas: per area its source (all of its tables), its umbrella header, its
// forward declarations and one header per operation or fragment (per type in the schema area);
// the registry unless the areas register themselves. Fails on two things with one file name.
std::vector<GeneratedFile> emitFiles(const std::vector<AreaModel>& all, const EmitOptions& options,
                                     bool skipSchemaArea);
std::string emitSource(const AreaModel& area, const std::vector<AreaModel>& all, const EmitOptions& options);
std::string emitRegistry(const std::vector<AreaModel>& all);
// Every generated kind, one per line: "<family> <name>".
std::string listing(const std::vector<AreaModel>& all);

}  // namespace vorlane::gqlgen
