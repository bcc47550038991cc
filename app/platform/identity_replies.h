#pragma once

// Reading the sign-in service's REST answers: its failures as the application's error codes, the
// texts and token lifetimes of its answers. Nothing here raises; an unreadable field is empty.

#include <string>

#include <nlohmann/json.hpp>

#include "app/platform/identity_service.h"
#include "app/utils/instant.h"

namespace vorlane::rest_identity {

struct ServiceReply {
  int status = 0;  // 0: no answer (no connection, time-out)
  nlohmann::ordered_json body;
};

// The service's error messages ("INVALID_CUSTOM_TOKEN", "TOKEN_EXPIRED : ...") as the error codes
// the application shows after "Auth error: ".
std::string identityErrorCode(const std::string& serviceMessage);
// Refusals that end a sign-in: its refresh token will never work again.
bool endsSignIn(const std::string& code);

IdentityError networkFailure();
IdentityError refusal(const std::string& code);
// The failure a reply stands for: the service's own code, or a network failure where it did not
// answer or answered from an overloaded or failing server.
IdentityError failureOf(const ServiceReply& reply);

// The text under `key` of an object, else empty.
std::string textField(const nlohmann::ordered_json& body, const char* key);
// When a token handed out at `now` expires: `key` holds its lifetime in seconds ("3600", as the
// service writes it, or 3600); a missing or unreadable one gives `now`.
Instant tokenExpiry(const nlohmann::ordered_json& body, const char* key, Instant now);
// The uid of an account lookup's first user, else empty.
std::string lookupUid(const nlohmann::ordered_json& body);

}  // namespace vorlane::rest_identity
