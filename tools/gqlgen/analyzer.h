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
  // Files named by `#import "..."` lines, resolved like `path`, in their order: their
  // definitions follow this file's own in its stored documents.
  std::vector<std::string> imports = {};
};

// The `#import "relative/path"` lines of a document's text, in order.
std::vector<std::string> importLines(const std::string& text);

// Turns the schema and the documents into the kinds of every area. The first area is
// "schema" (enumerations, scalars, inputs), then the document areas in name order.
std::vector<AreaModel> analyze(const graphql::Document& schema, const std::vector<SourceFile>& documents);

}  // namespace vorlane::gqlgen
