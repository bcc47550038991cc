#pragma once

// The client's link chain: the authorization link, then the HTTP link to the endpoint. A link
// failure (no token, no connection, a reply the endpoint should not give) comes back as the
// result's failure, never thrown across the chain's coroutines; the client turns it into a
// response.

#include <QByteArray>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/api/graphql/graphql_response.h"
#include "gql/runtime/request.h"

class QNetworkAccessManager;

namespace vorlane::api {

class LinkFailure : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct LinkRequest {
  gql::Request request;
  std::map<QByteArray, QByteArray> headers;
};

// A reply the endpoint accepted: "data" (null when absent) and the GraphQL errors, if any; or
// the failure.
struct LinkResult {
  gql::Json data;
  std::optional<std::vector<GraphqlError>> errors;
  std::optional<std::string> failure;
  int status = 0;  // the endpoint's HTTP status; 0 without a reply
};

class Link {
 public:
  virtual ~Link() = default;
  // The request stays the caller's, who awaits the result.
  virtual QCoro::Task<LinkResult> send(const LinkRequest& request) = 0;
};

// The ID token of the request's moment, or none; a new one from the sign-in service when forced.
using TokenSource = std::function<QCoro::Task<std::optional<QString>>(bool forceRefresh)>;

// Sets "Authorization" to the raw token (no scheme) when the source gives one. A request refused
// with 401 goes once more with a renewed token, when the source gives another.
class AuthLink final : public Link {
 public:
  AuthLink(TokenSource tokens, std::shared_ptr<Link> next) : tokens_(std::move(tokens)), next_(std::move(next)) {}
  QCoro::Task<LinkResult> send(const LinkRequest& request) override;

 private:
  TokenSource tokens_;
  std::shared_ptr<Link> next_;
};

// POSTs the request's body to the endpoint. Redirects are not followed, so the Authorization
// header never reaches another host.
class HttpLink final : public Link {
 public:
  explicit HttpLink(QUrl endpoint);
  ~HttpLink() override;
  QCoro::Task<LinkResult> send(const LinkRequest& request) override;

  // The reply of the endpoint, checked: status below 300, a JSON object with "data" or "errors".
  // Raises LinkFailure otherwise.
  static LinkResult readReply(int status, const QByteArray& body);

 private:
  QUrl endpoint_;
  std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace vorlane::api
