#pragma once

// The request the GraphQL client's transport executes, as an operation request gives it.

#include "gql/runtime/record.h"

namespace vorlane::gql {

// Per-request data for the client's links; requests of the records start with none.
struct RequestContext {
  bool operator==(const RequestContext&) const = default;
};

struct Request {
  OperationPtr operation;
  Json variables;  // the JSON form of the request's variables record
  RequestContext context;

  // The HTTP body of a GraphQL POST: the document as sent, the operation name, the variables.
  Json httpBody() const;
};

// execRequest of an operation request record: its operation, its variables' JSON, no context.
Request execRequestOf(const RecordData& operationRequest);

}  // namespace vorlane::gql
