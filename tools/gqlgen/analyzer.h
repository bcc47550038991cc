#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "tools/gqlgen/model.h"

namespace vorlane::gqlgen {

class GenError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SourceFile {
  std::string area;  // folder under gql/
  std::string path;
  graphql::Document document;
};

// Turns the schema and the documents into the kinds of every area. The first area is
// "schema" (enumerations, scalars, inputs), then the document areas in name order.
std::vector<AreaModel> analyze(const graphql::Document& schema, const std::vector<SourceFile>& documents);

}  // namespace vorlane::gqlgen
