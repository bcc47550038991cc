#pragma once

// What the GraphQL client answers a request with: the parsed data, the service's GraphQL errors,
// a link failure, and where the answer came from.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data_models/common/data_source.h"
#include "gql/runtime/record.h"

namespace vorlane::api {

struct GraphqlError {
  std::string message;
  gql::Json raw;  // the error object as the service sent it
  bool operator==(const GraphqlError&) const = default;
};

struct GraphqlResponse {
  gql::RecordPtr request;  // the operation request answered
  DataSource dataSource = DataSource::None_;
  gql::RecordPtr data;                                     // absent on failure or before any answer
  std::optional<std::vector<GraphqlError>> graphqlErrors;  // absent when the answer had none
  std::optional<std::string> linkException;

  bool hasErrors() const { return linkException.has_value() || (graphqlErrors && !graphqlErrors->empty()); }

  template <class D>
  std::shared_ptr<const D> dataAs() const {
    return std::dynamic_pointer_cast<const D>(data);
  }
};

}  // namespace vorlane::api
