#pragma once

#include "tools/fake_cloud/auth_service.h"
#include "tools/fake_cloud/checkout_service.h"
#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/composable_service.h"
#include "tools/fake_cloud/http_server.h"
#include "tools/fake_cloud/render_api_service.h"

namespace vorlane::fake_cloud {

// The REST service: POSTs under "/creator-api/v2/", "/workspace-api/v1/", "/composable-api/v2/",
// "/render-api/v2/" and "/iap-api/v1/", with "Authorization: Bearer <ID token>" and the query
// parameter correlation_id. Failures answer with the service's error record {"message", "code"}.
class RestService {
 public:
  RestService(CloudCore& core, AuthService& auth, CheckoutService& checkout, ComposableService& composables)
      : core_(core), auth_(auth), checkout_(checkout), composables_(composables) {}

  static bool handles(const QString& path);
  HttpResponse handle(const HttpRequest& request);
  RenderApiService& renderApi() { return renderApi_; }

 private:
  HttpResponse meDetail(const AuthUser& user);
  HttpResponse workspaceDetail(const QString& id, const AuthUser& user);
  HttpResponse creditsBundleOffers(const HttpRequest& request, const AuthUser& user);

  CloudCore& core_;
  AuthService& auth_;
  CheckoutService& checkout_;
  ComposableService& composables_;
  RenderApiService renderApi_{core_};
};

}  // namespace vorlane::fake_cloud
