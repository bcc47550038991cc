/*
 * Creates checkout sessions from validated purchase requests and serves a plain page for each.
 * createSession() stores the request body under a fresh id and returns an address made from
 * kPagePrefix and that id; page() takes the id back out of the path and looks up the same map.
 * Sessions are kept after they end.
 */
#include "tools/fake_cloud/checkout_service.h"

#include <vector>

#include "tools/fake_cloud/backend_errors.h"

namespace vorlane::fake_cloud {

namespace {

HttpResponse checkoutInvalid(const std::string& field, const std::string& message, const std::string& type) {
  return HttpResponse::json(
      422, Json{{"detail", Json::array({{{"loc", Json::array({"body", field})}, {"msg", message}, {"type", type}}})}});
}

}  // namespace

HttpResponse CheckoutService::createSession(const HttpRequest& request) {
  const Json body = Json::parse(request.body.toStdString(), nullptr, false);
  if (!body.is_object()) return checkoutInvalid("offer_uid", "field required", "value_error.missing");
  const std::vector<std::string> keys = {"new_email", "offer_uid", "source", "has_apple_pay", "quantity", "livemode"};
  // Presence is checked for the whole list first, because [] on a const Json requires the key to
  // exist. The list order also decides which missing field is reported: an empty object names
  // new_email.
  for (const std::string& key : keys) {
    if (!body.contains(key)) return checkoutInvalid(key, "field required", "value_error.missing");
  }
  if (!body["new_email"].is_null() && !body["new_email"].is_string()) {
    return checkoutInvalid("new_email", "str type expected", "type_error.str");
  }
  if (!body["offer_uid"].is_string()) return checkoutInvalid("offer_uid", "str type expected", "type_error.str");
  if (body["source"] != "CheckoutSourceHubMacOS") {
    return checkoutInvalid("source", "value is not a valid enumeration member", "type_error.enum");
  }
  for (const char* key : {"has_apple_pay", "livemode"}) {
    if (!body[key].is_boolean())
      return checkoutInvalid(key, "value could not be parsed to a boolean", "type_error.bool");
  }
  // The integer test comes first so that get() runs on a whole number; 1.5 and 0 both get this
  // answer.
  if (!body["quantity"].is_number_integer() || body["quantity"].get<qint64>() < 1) {
    return checkoutInvalid("quantity", "ensure this value is greater than or equal to 1", "value_error.number.not_ge");
  }
  bool known = false;
  for (const Json& offer : core_.state.creditsBundleOffers)
    known = known || offer.value("uid", Json()) == body["offer_uid"];
  if (!known) return backendErrorResponse(404, "Offer not found", error_code::kOfferNotFound);

  const std::string id = "cs_test_" + randomToken(12);
  // The body is stored after the checks, so readers of sessions() can rely on a string offer_uid
  // and an integer quantity of at least 1.
  sessions_[id] = body;
  newest_ = id;
  return HttpResponse::json(200, Json{{"checkout_url", core_.baseUrl.toStdString() + kPagePrefix + id}});
}

HttpResponse CheckoutService::page(const HttpRequest& request) const {
  // The path must start with kPagePrefix, which servesPage() tests; mid() cuts by length without
  // comparing.
  const std::string id = request.path.mid(int(strlen(kPagePrefix))).toStdString();
  const auto it = sessions_.find(id);
  if (request.method != "GET" || it == sessions_.end()) return HttpResponse::json(404, Json{{"detail", "Not Found"}});
  const QByteArray html = "<!doctype html><title>Checkout</title><h1>Checkout " + QByteArray::fromStdString(id) +
                          "</h1><p>Offer " +
                          QString::fromStdString(it->second["offer_uid"].get<std::string>()).toHtmlEscaped().toUtf8() +
                          ", quantity " + QByteArray::number(it->second["quantity"].get<qint64>()) + "</p>";
  return HttpResponse::bytes(200, "text/html; charset=utf-8", html);
}

}  // namespace vorlane::fake_cloud
