/*
 * Builds the JSON error answers of the service and reads record ids out of path segments.
 */
#include "tools/fake_cloud/backend_errors.h"

namespace vorlane::fake_cloud {

std::string backendErrorBody(const std::string& message, int code) {
  return Json{{"message", message}, {"code", code}}.dump();
}

HttpResponse backendErrorResponse(int status, const std::string& message, int code) {
  return HttpResponse::json(status, Json{{"message", message}, {"code", code}});
}

std::optional<qint64> pathId(const QString& text) {
  bool ok = false;
  const qint64 id = text.toLongLong(&ok);
  // toLongLong alone would also take a sign or leading spaces, so the first character must be a
  // digit: "42" gives 42, while "-5", "+5" and " 5" give nothing. Text too large for 64 bits
  // already fails through `ok`.
  if (!ok || text.isEmpty() || !text.at(0).isDigit()) return std::nullopt;
  return id;
}

HttpResponse pathIdInvalid(const char* name) {
  return HttpResponse::json(422, Json{{"detail", Json::array({{{"loc", Json::array({"path", name})},
                                                               {"msg", "value is not a valid integer"},
                                                               {"type", "type_error.integer"}}})}});
}

}  // namespace vorlane::fake_cloud
