#pragma once

#include <map>
#include <set>
#include <string>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

// The purchase service's checkout sessions and the hosted checkout pages they point to.
class CheckoutService {
 public:
  explicit CheckoutService(CloudCore& core) : core_(core) {}

  static constexpr const char* kSessionPath = "/iap-api/v1/stripe/create-checkout-session";
  static constexpr const char* kPagePrefix = "/checkout/sessions/";

  // The body must be a checkout request for a known offer; answers {"checkout_url"}.
  HttpResponse createSession(const HttpRequest& request);
  static bool servesPage(const QString& path) { return path.startsWith(QLatin1String(kPagePrefix)); }
  HttpResponse page(const HttpRequest& request) const;

  // The requests of the sessions created so far, by session id.
  const std::map<std::string, Json>& sessions() const { return sessions_; }
  // The newest session's id, empty when none; an id once its session has ended (paid or not).
  const std::string& newestSession() const { return newest_; }
  bool markEnded(const std::string& id) { return sessions_.count(id) && ended_.insert(id).second; }

 private:
  CloudCore& core_;
  std::map<std::string, Json> sessions_;
  std::set<std::string> ended_;
  std::string newest_;
};

}  // namespace vorlane::fake_cloud
