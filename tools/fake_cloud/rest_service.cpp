/*
 * Routes the REST calls: handles() claims a path by its prefix, and handle() checks the method,
 * the correlation id and the bearer token, in that order, before it looks at the route. The first
 * failed check decides the answer, and each handler receives a user already verified. Creator,
 * workspace and credit offer requests are answered here from the shared state, while the others go
 * to the composable, render and checkout services. Errors of request form use the framework's
 * "detail" shape, the rest the service's own error record.
 */
#include "tools/fake_cloud/rest_service.h"

#include <QRegularExpression>

#include "tools/fake_cloud/account_directory.h"
#include "tools/fake_cloud/backend_errors.h"

namespace vorlane::fake_cloud {

namespace {

// A route under another prefix is not claimed by handles() until its prefix stands here. A claimed
// path that no route takes ends in the 404 at the end of handle().
const char* const kPrefixes[] = {"/creator-api/v2/", "/workspace-api/v1/", "/composable-api/v2/", "/render-api/v2/",
                                 "/iap-api/v1/"};

// The framework's own answers for requests that do not fit a route.
HttpResponse detail(int status, const Json& value) { return HttpResponse::json(status, Json{{"detail", value}}); }

HttpResponse validationError(const char* where, const std::string& name, const std::string& message,
                             const std::string& type) {
  // The detail is a list with one entry, whose "loc" names the part of the request and the field,
  // such as ["query", "correlation_id"].
  return detail(422, Json::array({{{"loc", Json::array({where, name})}, {"msg", message}, {"type", type}}}));
}

bool isUuidV4(const QString& text) {
  // Version 4 shows in the pattern: the third group starts with 4 and the fourth with 8, 9, a or
  // b. The expression is built once and reused.
  static const QRegularExpression re(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"),
      QRegularExpression::CaseInsensitiveOption);
  return re.match(text).hasMatch();
}

}  // namespace

bool RestService::handles(const QString& path) {
  for (const char* prefix : kPrefixes) {
    if (path.startsWith(QLatin1String(prefix))) return true;
  }
  return false;
}

HttpResponse RestService::handle(const HttpRequest& request) {
  if (request.method != "POST") return detail(405, "Method Not Allowed");
  if (!request.query.hasQueryItem(QStringLiteral("correlation_id"))) {
    return validationError("query", "correlation_id", "field required", "value_error.missing");
  }
  if (!isUuidV4(request.queryItem(QStringLiteral("correlation_id")))) {
    return validationError("query", "correlation_id", "value is not a valid uuid", "type_error.uuid");
  }
  const QByteArray authorization = request.header("authorization");
  if (!authorization.startsWith("Bearer "))
    return backendErrorResponse(401, "Not authenticated", error_code::kNotSignedIn);
  // Seven characters is the length of "Bearer ", so only the token itself is verified.
  const AuthUser* user = auth_.verifyIdToken(authorization.mid(7));
  if (!user) return backendErrorResponse(401, "Invalid or expired ID token", error_code::kNotSignedIn);

  const QString& path = request.path;
  if (path == QLatin1String("/creator-api/v2/creators/me-detail")) return meDetail(*user);
  // Whatever follows the prefix is taken as the id; a longer path such as ".../detail/3/x" passes
  // "3/x" on and gets the 422 for a non-integer.
  const QString workspacePrefix = QStringLiteral("/workspace-api/v1/workspaces/detail/");
  if (path.startsWith(workspacePrefix)) return workspaceDetail(path.mid(workspacePrefix.size()), *user);
  if (ComposableService::handles(path)) return composables_.handle(request, *user);
  if (RenderApiService::handles(path)) return renderApi_.handle(request, *user);
  if (path == QLatin1String("/iap-api/v1/credits-bundle-offers")) return creditsBundleOffers(request, *user);
  if (path == QLatin1String(CheckoutService::kSessionPath)) {
    // Checkout receives no user, so the check that this is the seeded account's user has to happen
    // here.
    if (user->localId != core_.state.accountFirebaseUid)
      return backendErrorResponse(404, "Creator not found", error_code::kCreatorNotFound);
    return checkout_.createSession(request);
  }
  return detail(404, "Not Found");
}

HttpResponse RestService::meDetail(const AuthUser& user) {
  // An anonymous user has no account record.
  const Json* creator = creatorOf(core_.state, user.localId);
  if (!creator) return backendErrorResponse(404, "Creator not found", error_code::kCreatorNotFound);
  return HttpResponse::json(200, *creator);
}

HttpResponse RestService::workspaceDetail(const QString& id, const AuthUser& user) {
  bool ok = false;
  const qint64 workspaceId = id.toLongLong(&ok);
  // toLongLong accepts a leading plus sign, so "+12" is refused separately while "12" passes.
  if (!ok || id.startsWith(QLatin1Char('+'))) {
    return validationError("path", "workspace_id", "value is not a valid integer", "type_error.integer");
  }
  const Json* workspace = core_.state.workspace(workspaceId);
  // Only members see a workspace; to anybody else it does not exist.
  bool member = false;
  // The branch is entered only when both records exist; otherwise `member` stays false. The owner
  // counts as a member even when the members list does not name them.
  if (const Json* creator = creatorOf(core_.state, user.localId); workspace && creator) {
    const Json creatorId = (*creator)["id"];
    member = (*workspace)["owner_id"] == creatorId;
    for (const Json& m : (*workspace)["members"]) member = member || m["id"] == creatorId;
  }
  if (!workspace || !member) return backendErrorResponse(404, "Workspace not found", error_code::kWorkspaceNotFound);
  return HttpResponse::json(200, *workspace);
}

HttpResponse RestService::creditsBundleOffers(const HttpRequest& request, const AuthUser& user) {
  // A body that does not parse becomes a discarded value and is reported like one without
  // livemode. livemode and country_code are checked for their type but do not change which offers
  // come back.
  const Json body = Json::parse(request.body.toStdString(), nullptr, false);
  if (!body.is_object()) return validationError("body", "livemode", "field required", "value_error.missing");
  if (!body.contains("livemode") || !body["livemode"].is_boolean()) {
    return validationError("body", "livemode", "value could not be parsed to a boolean", "type_error.bool");
  }
  if (!body.contains("country_code") || !body["country_code"].is_string()) {
    return validationError("body", "country_code", "field required", "value_error.missing");
  }
  // Comes after the body checks, so a malformed request gets its 422 whoever sends it.
  if (user.localId != core_.state.accountFirebaseUid)
    return backendErrorResponse(404, "Creator not found", error_code::kCreatorNotFound);
  return HttpResponse::json(200, core_.state.creditsBundleOffers);
}

}  // namespace vorlane::fake_cloud
