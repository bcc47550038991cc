/*
 * Writes an answer out as text with its payload; parsed JSON and JSON already written out both
 * read as "HTTPResponse.json(response: ...)".
 */
#include "app/state/http_connection/http_response.h"

namespace vorlane {

std::string HTTPResponse::toString() const {
  return match([](const HTTPResponseJson& v) { return "HTTPResponse.json(response: " + v.response.dump() + ")"; },
               [](const HTTPResponseError& v) { return "HTTPResponse.error(message: " + v.message + ")"; },
               [](const HTTPResponseJsonText& v) { return "HTTPResponse.json(response: " + v.text.toStdString() + ")"; });
}

}  // namespace vorlane
