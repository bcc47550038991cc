/*
 * Answers the sign-in calls from the shared CloudCore state: handle() checks method and API key,
 * then picks the call by path. Sign-up and custom-token sign-in store a user first and then issue
 * an ID token and a refresh token for it; refresh() turns a stored refresh token into a new ID
 * token. ID tokens are checked by their claims plus a set of revoked token texts, while a refresh
 * token works just as long as it is in the state's map. Issued tokens are also recorded in a list,
 * which the control calls use to show tokens and to find the ID tokens to revoke.
 */
#include "tools/fake_cloud/auth_service.h"

#include <QUrlQuery>

namespace vorlane::fake_cloud {

namespace {

// Ends with the colon, so that cutting this prefix off a path leaves the bare method name:
// "accounts:lookup" gives "lookup".
const QString kToolkit = QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:");
const QString kRefresh = QStringLiteral("/securetoken.googleapis.com/v1/token");
// Written by makeCustomToken and demanded by signInWithCustomToken, so both must use the same
// text.
const char* kCustomTokenAudience =
    "https://identitytoolkit.googleapis.com/google.identity.identitytoolkit.v1.IdentityToolkit";

// issueIdToken writes this value and verifyIdToken compares against it; a change of projectId
// makes ID tokens issued before it fail that comparison.
std::string issuer(const CloudCore& core) { return "https://securetoken.google.com/" + core.projectId.toStdString(); }

}  // namespace

HttpResponse authError(int status, const std::string& message, const std::string& statusText) {
  return HttpResponse::json(
      status, Json{{"error",
                    {{"code", status},
                     {"message", message},
                     {"errors", Json::array({{{"message", message}, {"domain", "global"}, {"reason", "invalid"}}})},
                     {"status", statusText}}}});
}

bool AuthService::handles(const QString& path) { return path.startsWith(kToolkit) || path == kRefresh; }

HttpResponse AuthService::handle(const HttpRequest& request) {
  if (request.method != "POST") return authError(404, "Not Found", "NOT_FOUND");
  if (request.queryItem(QStringLiteral("key")) != core_.apiKey) {
    return authError(400, "API key not valid. Please pass a valid API key.");
  }
  // Has to come before the JSON parse below, because a refresh normally carries a form, which
  // would be turned down as INVALID_JSON.
  if (request.path == kRefresh) return refresh(request);

  // With the last argument false a malformed body gives a discarded value instead of an exception,
  // and the is_object test then refuses it together with arrays and plain values.
  const Json body = Json::parse(request.body.toStdString(), nullptr, false);
  if (!body.is_object()) return authError(400, "INVALID_JSON");
  const QString method = request.path.mid(kToolkit.size());
  if (method == QLatin1String("signUp")) return signUp(body);
  if (method == QLatin1String("signInWithCustomToken")) return signInWithCustomToken(body);
  if (method == QLatin1String("lookup")) return lookup(body);
  return authError(404, "Not Found", "NOT_FOUND");
}

HttpResponse AuthService::signUp(const Json& body) {
  // Only anonymous sign-up exists here; e-mail accounts are not part of this service.
  if (body.contains("email") || body.contains("password")) return authError(400, "OPERATION_NOT_ALLOWED");
  AuthUser user;
  // substr caps the id at 28 characters and would leave a shorter token whole.
  user.localId = randomToken(24).substr(0, 28);
  user.anonymous = true;
  user.createdAtMs = core_.nowMs();
  // Set before the tokens are made, since issueIdToken derives auth_time from it.
  user.lastLoginAtMs = user.createdAtMs;
  // The user must be in the state for its tokens to work: verifyIdToken and refresh both look the
  // id up there.
  core_.state.users[user.localId] = user;
  return HttpResponse::json(200, Json{{"kind", "identitytoolkit#SignupNewUserResponse"},
                                      {"idToken", issueIdToken(user, "anonymous")},
                                      {"refreshToken", issueRefreshToken(user)},
                                      {"expiresIn", std::to_string(kIdTokenLifetimeSeconds)},
                                      {"localId", user.localId}});
}

HttpResponse AuthService::signInWithCustomToken(const Json& body) {
  if (!body.contains("token") || !body["token"].is_string()) return authError(400, "MISSING_CUSTOM_TOKEN");
  const auto claims = core_.signer.readJwt(QByteArray::fromStdString(body["token"].get<std::string>()));
  if (!claims || claims->value("aud", std::string()) != kCustomTokenAudience || !(*claims)["uid"].is_string()) {
    return authError(400, "INVALID_CUSTOM_TOKEN");
  }
  // A token without "exp" counts as 0 and is therefore expired; one whose "exp" equals the current
  // second is refused too.
  if (claims->value("exp", qint64(0)) <= core_.nowSeconds()) return authError(400, "INVALID_CUSTOM_TOKEN");
  const std::string uid = (*claims)["uid"].get<std::string>();
  // The first sign-in with an unknown uid creates the user. A known one keeps its creation time
  // and its anonymous flag, and only its last login moves.
  auto it = core_.state.users.find(uid);
  const bool isNew = it == core_.state.users.end();
  if (isNew) {
    AuthUser user;
    user.localId = uid;
    user.anonymous = false;
    user.createdAtMs = core_.nowMs();
    it = core_.state.users.emplace(uid, user).first;
  }
  // Done for new and known users alike, and ahead of issueIdToken, so that auth_time names this
  // sign-in.
  it->second.lastLoginAtMs = core_.nowMs();
  return HttpResponse::json(200, Json{{"kind", "identitytoolkit#VerifyCustomTokenResponse"},
                                      {"idToken", issueIdToken(it->second, "custom")},
                                      {"refreshToken", issueRefreshToken(it->second)},
                                      {"expiresIn", std::to_string(kIdTokenLifetimeSeconds)},
                                      {"isNewUser", isNew}});
}

HttpResponse AuthService::lookup(const Json& body) {
  if (!body.contains("idToken") || !body["idToken"].is_string()) return authError(400, "MISSING_ID_TOKEN");
  // Goes through the full check, so an expired or revoked token gets the same INVALID_ID_TOKEN as
  // a malformed one.
  const AuthUser* user = verifyIdToken(QByteArray::fromStdString(body["idToken"].get<std::string>()));
  if (!user) return authError(400, "INVALID_ID_TOKEN");
  Json entry = {{"localId", user->localId},
                {"lastLoginAt", std::to_string(user->lastLoginAtMs)},
                {"createdAt", std::to_string(user->createdAtMs)}};
  if (!user->anonymous) entry["customAuth"] = true;
  return HttpResponse::json(200,
                            Json{{"kind", "identitytoolkit#GetAccountInfoResponse"}, {"users", Json::array({entry})}});
}

HttpResponse AuthService::refresh(const HttpRequest& request) {
  // The protocol posts a form; JSON bodies are accepted as well.
  std::string grantType;
  std::string refreshToken;
  if (request.header("content-type").startsWith("application/json")) {
    const Json body = Json::parse(request.body.toStdString(), nullptr, false);
    if (!body.is_object()) return authError(400, "INVALID_JSON");
    grantType = body.value("grant_type", std::string());
    refreshToken = body.value("refresh_token", std::string());
  } else {
    // FullyDecoded resolves percent escapes in the values. A missing field comes out as an empty
    // string, as with the JSON defaults above, so the checks below serve both body kinds.
    const QUrlQuery form(QString::fromUtf8(request.body));
    grantType = form.queryItemValue(QStringLiteral("grant_type"), QUrl::FullyDecoded).toStdString();
    refreshToken = form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded).toStdString();
  }
  if (grantType.empty()) return authError(400, "MISSING_GRANT_TYPE");
  if (grantType != "refresh_token") return authError(400, "INVALID_GRANT_TYPE");
  if (refreshToken.empty()) return authError(400, "MISSING_REFRESH_TOKEN");
  // Revoking erases the entry from this map, so a revoked token and one that never existed get the
  // same answer.
  const auto it = core_.state.refreshTokens.find(refreshToken);
  if (it == core_.state.refreshTokens.end()) return authError(400, "INVALID_REFRESH_TOKEN");
  const auto user = core_.state.users.find(it->second);
  if (user == core_.state.users.end()) return authError(400, "USER_NOT_FOUND");
  // The last login is left alone, so the new ID token keeps the auth_time of the sign-in while
  // "iat" and "exp" move on. The refresh token is not replaced: the answer returns the one that
  // was sent, and it stays usable.
  const std::string idToken = issueIdToken(user->second, user->second.anonymous ? "anonymous" : "custom");
  return HttpResponse::json(200, Json{{"access_token", idToken},
                                      {"expires_in", std::to_string(kIdTokenLifetimeSeconds)},
                                      {"token_type", "Bearer"},
                                      {"refresh_token", refreshToken},
                                      {"id_token", idToken},
                                      {"user_id", user->second.localId},
                                      {"project_id", core_.projectId.toStdString()}});
}

// Returns a pointer into the state's user table, not a copy, so it must not be kept beyond the
// life of that entry. A failed check gives null without saying which one it was.
const AuthUser* AuthService::verifyIdToken(const QByteArray& token) const {
  const auto claims = core_.signer.readJwt(token);
  if (!claims) return nullptr;
  if (claims->value("iss", std::string()) != issuer(core_)) return nullptr;
  if (claims->value("aud", std::string()) != core_.projectId.toStdString()) return nullptr;
  // The expiry second itself is already too late: a token issued at 1000 expires at 4600, passes
  // at 4599 and is refused at 4600.
  if (claims->value("exp", qint64(0)) <= core_.nowSeconds()) return nullptr;
  // Revocation goes by the exact token text, so other tokens of the same user are unaffected.
  if (revokedIdTokens_.count(token.toStdString())) return nullptr;
  const auto it = core_.state.users.find(claims->value("user_id", std::string()));
  return it == core_.state.users.end() ? nullptr : &it->second;
}

// The uid need not belong to a stored user, because signInWithCustomToken creates a missing one.
std::string AuthService::makeCustomToken(const std::string& uid) const {
  const qint64 now = core_.nowSeconds();
  const std::string account = "fake-cloud@" + core_.projectId.toStdString() + ".iam.gserviceaccount.com";
  const std::string token = core_.signer
                                .makeJwt(Json{{"iss", account},
                                              {"sub", account},
                                              {"aud", kCustomTokenAudience},
                                              {"iat", now},
                                              {"exp", now + 3600},
                                              {"uid", uid}})
                                .toStdString();
  issued_.push_back({"custom", token, uid});
  return token;
}

// Used for sign-in and refresh alike. "user_id" is the claim verifyIdToken looks the user up by,
// and auth_time is cut from milliseconds to whole seconds: 5999 gives 5.
std::string AuthService::issueIdToken(const AuthUser& user, const char* provider) const {
  const qint64 now = core_.nowSeconds();
  Json claims = {{"iss", issuer(core_)},
                 {"aud", core_.projectId.toStdString()},
                 {"auth_time", user.lastLoginAtMs / 1000},
                 {"user_id", user.localId},
                 {"sub", user.localId},
                 {"iat", now},
                 {"exp", now + kIdTokenLifetimeSeconds},
                 {"firebase", {{"identities", Json::object()}, {"sign_in_provider", provider}}},
                 // Each token its own, even two in one second: one refused stays refused alone.
                 {"jti", randomToken(16)}};
  if (user.anonymous) claims["provider_id"] = "anonymous";
  const std::string token = core_.signer.makeJwt(claims).toStdString();
  // This record is what revokeIdTokens searches, so an ID token left out of it could not be
  // revoked. The list is mutable because this method is const.
  issued_.push_back({"id", token, user.localId});
  return token;
}

// The map entry makes the token work; the issued_ record only lists it, and stays there after the
// token is revoked.
std::string AuthService::issueRefreshToken(const AuthUser& user) {
  const std::string token = randomToken(48);
  core_.state.refreshTokens[token] = user.localId;
  issued_.push_back({"refresh", token, user.localId});
  return token;
}

Json AuthService::issuedTokens() const {
  Json list = Json::array();
  for (const Issued& i : issued_) list.push_back(Json{{"kind", i.kind}, {"token", i.token}, {"uid", i.uid}});
  return list;
}

// Erases the map entries and returns their number, so a second call with no new token in between
// returns 0.
int AuthService::revokeRefreshTokens(const std::string& uid) {
  return static_cast<int>(
      std::erase_if(core_.state.refreshTokens, [&](const auto& entry) { return uid.empty() || entry.second == uid; }));
}

int AuthService::revokeIdTokens(const std::string& uid) {
  int revoked = 0;
  for (const Issued& i : issued_) {
    // The insert comes last so that only matching tokens enter the set, and its result keeps a
    // token revoked earlier from being counted again. Tokens issued after this call are not in the
    // set and work.
    if (i.kind == "id" && (uid.empty() || i.uid == uid) && revokedIdTokens_.insert(i.token).second) ++revoked;
  }
  return revoked;
}

// The returned count covers refresh tokens only: a user with one refresh token and three ID tokens
// gives 1.
int AuthService::revokeSessions(const std::string& uid) {
  revokeIdTokens(uid);
  return revokeRefreshTokens(uid);
}

// The POST actions need `body` to be a JSON object, since value() throws on other types. Leaving
// out "uid" gives an empty string, which the revoke calls take as every user.
std::optional<HttpResponse> AuthService::control(const HttpRequest& request, const QString& action, const Json& body) {
  if (request.method == "GET" && action == QLatin1String("auth/tokens")) {
    return HttpResponse::json(200, Json{{"ok", true}, {"tokens", issuedTokens()}});
  }
  if (request.method != "POST") return std::nullopt;
  if (action == QLatin1String("auth/refresh-tokens/revoke")) {
    return HttpResponse::json(200,
                              Json{{"ok", true}, {"revoked", revokeRefreshTokens(body.value("uid", std::string()))}});
  }
  if (action == QLatin1String("auth/id-tokens/revoke")) {
    return HttpResponse::json(200, Json{{"ok", true}, {"revoked", revokeIdTokens(body.value("uid", std::string()))}});
  }
  if (action == QLatin1String("auth/sessions/revoke")) {
    return HttpResponse::json(200, Json{{"ok", true}, {"revoked", revokeSessions(body.value("uid", std::string()))}});
  }
  if (action == QLatin1String("auth/custom-token")) {
    const std::string uid = body.value("uid", core_.state.accountFirebaseUid);
    return HttpResponse::json(200, Json{{"ok", true}, {"token", makeCustomToken(uid)}});
  }
  return std::nullopt;
}

}  // namespace vorlane::fake_cloud
