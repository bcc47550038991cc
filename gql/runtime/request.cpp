#include "gql/runtime/request.h"

namespace vorlane::gql {

Json Request::httpBody() const {
  Json body = Json::object();
  body["query"] = operation->sentText();
  if (!operation->operationName.empty()) body["operationName"] = operation->operationName;
  body["variables"] = variables;
  return body;
}

Request execRequestOf(const RecordData& operationRequest) {
  // Every operation request starts with `vars` and `operation`.
  const auto& fields = operationRequest.fields();
  return Request{std::get<OperationPtr>(fields[1].v), std::get<RecordPtr>(fields[0].v)->toJson(), {}};
}

}  // namespace vorlane::gql
