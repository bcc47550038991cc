#pragma once

// What every add-on message handler answers: a JSON object or an error text, written back as the
// reply to the add-on's request.

#include <QByteArray>

#include <string>

#include "app/utils/json.h"
#include "app/utils/tagged_union.h"

namespace vorlane {

struct HTTPResponseJson {
  Json response = Json::object();
  bool operator==(const HTTPResponseJson&) const = default;
};

struct HTTPResponseError {
  std::string message;
  bool operator==(const HTTPResponseError&) const = default;
};

// A JSON answer already written out: a large one, written on a worker as the bytes the reply
// sends, so that the loop that sends it copies none of them.
struct HTTPResponseJsonText {
  QByteArray text;
  bool operator==(const HTTPResponseJsonText&) const = default;
};

class HTTPResponse : public TaggedUnion<HTTPResponseJson, HTTPResponseError, HTTPResponseJsonText> {
 public:
  using TaggedUnion::TaggedUnion;

  static HTTPResponse json(Json response) { return HTTPResponseJson{std::move(response)}; }
  static HTTPResponse error(std::string message) { return HTTPResponseError{std::move(message)}; }
  static HTTPResponse jsonText(QByteArray text) { return HTTPResponseJsonText{std::move(text)}; }

  // "HTTPResponse.json(response: {...})" (either JSON form) or "HTTPResponse.error(message: ...)".
  std::string toString() const;
};

}  // namespace vorlane
