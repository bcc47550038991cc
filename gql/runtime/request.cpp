/*
 * Turns an operation request record into the client's request and that into a POST body, taking
 * the record's fields by their fixed positions.
 */
#include "gql/runtime/request.h"

#include "gql/runtime/operation_request_fields.h"

namespace vorlane::gql {

Json Request::httpBody() const {
  Json body = Json::object();
  body["query"] = operation->sentText();
  if (!operation->operationName.empty()) body["operationName"] = operation->operationName;
  body["variables"] = variables;
  return body;
}

Request execRequestOf(const RecordData& operationRequest) {
  const auto& fields = operationRequest.fields();
  // Both fields must be set: std::get throws std::bad_variant_access on a null one.
  return Request{std::get<OperationPtr>(fields[operation_request::operation].v),
                 std::get<RecordPtr>(fields[operation_request::vars].v)->toJson(),
                 {}};
}

}  // namespace vorlane::gql
