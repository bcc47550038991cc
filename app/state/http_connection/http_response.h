#pragma once

// What every add-on message handler answers: a JSON object or an error text, written back as the
// reply to the add-on's request.

#include <QByteArray>

#include <string>
#include <tuple>

#include "app/utils/field_union.h"
#include "app/utils/json.h"

namespace vorlane {

struct HTTPResponseJson {
  static constexpr const char* kName = "json";
  Json response = Json::object();
  auto fields() const { return std::tuple{unionField("response", response)}; }
  bool operator==(const HTTPResponseJson&) const = default;
};

struct HTTPResponseError {
  static constexpr const char* kName = "error";
  std::string message;
  auto fields() const { return std::tuple{unionField("message", message)}; }
  bool operator==(const HTTPResponseError&) const = default;
};

// A JSON answer already written out: a large one, written on a worker as the bytes the reply
// sends, so that the loop that sends it copies none of them.
struct HTTPResponseJsonText {
  static constexpr const char* kName = "json";
  QByteArray text;
  auto fields() const {
    return std::tuple{unionField("response", text, [](const QByteArray& t) { return t.toStdString(); })};
  }
  bool operator==(const HTTPResponseJsonText&) const = default;
};

class HTTPResponse : public FieldUnion<HTTPResponse, HTTPResponseJson, HTTPResponseError, HTTPResponseJsonText> {
 public:
  static constexpr const char* kName = "HTTPResponse";
  using FieldUnion::FieldUnion;

  static HTTPResponse json(Json response) { return HTTPResponseJson{std::move(response)}; }
  static HTTPResponse error(std::string message) { return HTTPResponseError{std::move(message)}; }
  static HTTPResponse jsonText(QByteArray text) { return HTTPResponseJsonText{std::move(text)}; }
};

}  // namespace vorlane
