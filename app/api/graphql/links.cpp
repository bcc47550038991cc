/*
 * Carries a GraphQL request to the endpoint through two links. The first fetches a token and adds
 * it to a copy of the request; the second posts the body through Qt and turns the reply into a
 * LinkResult. Failures travel in the result beside the HTTP status, and that status is what the
 * first link reads to decide on its single retry.
 */
#include "app/api/graphql/links.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

#include "app/utils/log_redaction.h"
#include "app/utils/outside_json.h"
#include "app/utils/qt_awaits.h"

namespace vorlane::api {

QCoro::Task<LinkResult> AuthLink::send(const LinkRequest& request) {
  std::optional<QString> token;
  try {
    token = co_await tokens_(false);
  } catch (const std::exception& e) {
    LinkResult failed;
    failed.failure = std::string("no ID token: ") + e.what();
    co_return failed;
  }
  // Builds each attempt from the caller's untouched request, so the retry replaces the token and
  // keeps the other headers.
  const auto authorized = [&request](const std::optional<QString>& t) {
    LinkRequest out = request;
    if (t) out.headers[QByteArrayLiteral("Authorization")] = t->toUtf8();
    return out;
  };
  LinkResult result = co_await next_->send(authorized(token));
  // Without a token a 401 is final, as there was nothing to renew.
  if (result.status != 401 || !token) co_return result;
  // A token that looks fresh here may not be to the endpoint (a clock off, a revoked token): one
  // new token, and the request once more. A refused request did nothing.
  std::optional<QString> fresh;
  try {
    fresh = co_await tokens_(true);
  } catch (const std::exception&) {
    // A failed renewal hands back the endpoint's own 401 result rather than the token error.
    co_return result;
  }
  // If "T1" was refused and the source gives "T1" again, the first result stands. If it gives
  // "T2", one more send follows and its result is final, even another 401.
  if (!fresh || fresh->isEmpty() || *fresh == *token) co_return result;
  result = co_await next_->send(authorized(fresh));
  co_return result;
}

HttpLink::HttpLink(QUrl endpoint)
    : endpoint_(std::move(endpoint)), network_(std::make_unique<QNetworkAccessManager>()) {}

HttpLink::~HttpLink() = default;

namespace {
// Qt requires that a reply is not deleted directly in a slot of its finished signal, and the
// coroutine may resume from there, so deletion waits for the event loop.
struct ReplyDeleter {
  void operator()(QNetworkReply* r) const { r->deleteLater(); }
};
}  // namespace

QCoro::Task<LinkResult> HttpLink::send(const LinkRequest& request) {
  QNetworkRequest http(endpoint_);
  http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  for (const auto& [name, value] : request.headers) http.setRawHeader(name, value);
  const QByteArray body = QByteArray::fromStdString(request.request.httpBody().dump());

  std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network_->post(http, body));
  co_await replyFinished(reply.get());
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  LinkResult result;
  if (!status.isValid()) {
    // Qt's error texts name the address, never the headers.
    result.failure = "GraphQL request failed: " + redactForLog(reply->errorString().toStdString());
    co_return result;
  }
  try {
    result = readReply(status.toInt(), reply->readAll());
  } catch (const LinkFailure& e) {
    result.failure = e.what();
  }
  // Set after the reading, because the assignment from readReply replaces the whole result. It is
  // also set when readReply raised: a 401 comes back with both a failure and its status, which the
  // retry in AuthLink depends on.
  result.status = status.toInt();
  co_return result;
}

LinkResult HttpLink::readReply(int status, const QByteArray& body) {
  // Redirects are not followed, so a 302 arrives here and counts as a failure.
  if (status >= 300) throw LinkFailure("GraphQL endpoint answered status " + std::to_string(status));
  gql::Json json = json::parseOrDiscarded(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  if (!json.is_object()) throw LinkFailure("GraphQL endpoint answered no JSON object");
  const bool hasData = json.contains("data");
  const bool hasErrors = json.contains("errors");
  if (!hasData && !hasErrors) throw LinkFailure("GraphQL endpoint answered neither data nor errors");
  LinkResult result;
  // Moved out, not copied: a feed page's data is most of the answer.
  result.data = hasData ? std::move(json["data"]) : gql::Json(nullptr);
  if (hasErrors && json["errors"].is_array()) {
    std::vector<GraphqlError> errors;
    for (const auto& e : json["errors"]) {
      GraphqlError error;
      // An error without a text message keeps an empty one; the raw object still holds all that
      // was sent.
      if (e.is_object() && e.contains("message") && e["message"].is_string())
        error.message = e["message"].get<std::string>();
      error.raw = e;
      errors.push_back(std::move(error));
    }
    result.errors = std::move(errors);
  }
  return result;
}

}  // namespace vorlane::api
