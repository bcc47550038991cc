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
  // Paths of the files named by its `#import "..."` lines, in order: their blocks come first in
  // the stored documents, ahead of the files met by use.
  std::vector<std::string> imports;
};

// Turns the schema and the documents into the kinds of every area. The first area is
// "schema" (enumerations, scalars, inputs), then the document areas in name order.
std::vector<AreaModel> analyze(const graphql::Document& schema, const std::vector<SourceFile>& documents);

}  // namespace vorlane::gqlgen
