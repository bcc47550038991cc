#pragma once

// The fields of every operation request record, in their order: gqlgen emits them so and the
// runtime and the GraphQL client read them by these positions.

#include <cstddef>

namespace vorlane::gql::operation_request {

enum Field : std::size_t {
  vars,
  operation,
  requestId,
  updateResult,
  optimisticResponse,
  updateCacheHandlerKey,
  updateCacheHandlerContext,
  fetchPolicy,
  executeOnListen,
  fieldCount,
};

// The field names, by position.
inline constexpr const char* kFieldNames[fieldCount] = {
    "vars",
    "operation",
    "requestId",
    "updateResult",
    "optimisticResponse",
    "updateCacheHandlerKey",
    "updateCacheHandlerContext",
    "fetchPolicy",
    "executeOnListen",
};

}  // namespace vorlane::gql::operation_request
