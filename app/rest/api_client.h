#pragma once

// The base of every REST service client: POSTs to one base address with the run's correlation id,
// the signed-in user's ID token, time-outs, retries and one failure type, ApiException.

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "app/rest/api_exception.h"
#include "app/rest/custom_retry_evaluator.h"
#include "app/rest/id_token_source.h"
#include "app/utils/clock.h"
#include "app/utils/json.h"

class QNetworkAccessManager;

namespace vorlane {

struct RestTimeouts {
  std::chrono::milliseconds connect{15'000};  // until the request starts to go out
  std::chrono::milliseconds send{15'000};     // until all of it is handed to the connection
  std::chrono::milliseconds receive{15'000};  // without a byte of the reply, once it has
};

struct ApiClientOptions {
  QUrl baseUrl;
  QString correlationId;
  std::shared_ptr<IdTokenSource> tokenSource;  // none: requests go out without Authorization
  std::shared_ptr<Delay> delay;                // waits between attempts; real time when none
  RestTimeouts timeouts;
};

// A 2xx reply: its status and decoded body (JSON, a JSON string for a text body, none when empty).
struct RestReply {
  int status = 0;
  std::optional<Json> body;
};

class ApiClient {
 public:
  explicit ApiClient(ApiClientOptions options);
  virtual ~ApiClient();
  ApiClient(const ApiClient&) = delete;
  ApiClient& operator=(const ApiClient&) = delete;

  const ApiClientOptions& options() const { return options_; }

  // POSTs `data` (no body when none) to the base address + `path`. Raises ApiException on every
  // transport or status failure, after the retries `kind` allows. A call that carried a token and
  // was refused with 401 goes once more with a renewed one, when the source gives another.
  QCoro::Task<RestReply> post(QString path, std::optional<Json> data, RequestKind kind);

  // The same, the reply's body read by `convert`; a body it refuses raises ApiException "Failed to
  // convert response data to type <typeName>".
  template <typename R>
  QCoro::Task<R> postFor(QString path, std::optional<Json> data, RequestKind kind,
                         std::function<R(const Json&)> convert, std::string typeName) {
    const RestReply reply = co_await post(std::move(path), std::move(data), kind);
    std::optional<R> out;
    try {
      out.emplace(convert(reply.body ? *reply.body : Json()));
    } catch (const std::exception& e) {
      throw conversionFailure(typeName, reply, e.what());
    }
    co_return R(std::move(*out));
  }

  // The reply's JSON object, not read as a record; any other 2xx body raises JsonReadError (not
  // ApiException: the transport worked).
  QCoro::Task<Json> postForJsonObject(QString path, RequestKind kind);

  // The address of a path, with the correlation id as its only query item.
  QUrl requestUrl(const QString& path) const;

 private:
  struct Attempt;
  QCoro::Task<Attempt> sendOnce(QUrl url, QByteArray body, RequestKind kind, std::optional<QString> token);
  // The token source's answer; none without a source or when it fails.
  QCoro::Task<std::optional<QString>> idToken(bool forceRefresh);
  static ApiException conversionFailure(const std::string& typeName, const RestReply& reply, const std::string& what);

  ApiClientOptions options_;
  std::unique_ptr<QNetworkAccessManager> network_;
  // Commands go on connections of their own, one per request.
  std::unique_ptr<QNetworkAccessManager> commandNetwork_;
};

}  // namespace vorlane
