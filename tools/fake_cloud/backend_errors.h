#pragma once

// The service's error record {"message", "code"}, its codes in one list (so that two calls never
// give one failure two codes), and the answer to a path parameter that is no integer.

#include <QString>

#include <optional>
#include <string>

#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

namespace error_code {
inline constexpr int kNotSignedIn = 40100;
inline constexpr int kNotAllowed = 40300;
inline constexpr int kLoginTokenNotVerified = 40301;
inline constexpr int kLoginTokenRedeemed = 40302;
inline constexpr int kLoginTokenNotFound = 40401;
inline constexpr int kCreatorNotFound = 40402;
inline constexpr int kWorkspaceNotFound = 40403;
inline constexpr int kComposableNotFound = 40404;
inline constexpr int kOfferNotFound = 40404;
inline constexpr int kVersionNotFound = 40405;
inline constexpr int kTakeNotFound = 40406;
inline constexpr int kRenderNotFound = 40407;
inline constexpr int kNotRetryable = 40910;
inline constexpr int kBlendContentMoved = 40911;
inline constexpr int kNotBlender = 40912;
inline constexpr int kAssetContentMoved = 40920;
inline constexpr int kBadChecksum = 42201;
inline constexpr int kRenderInvalid = 42201;
inline constexpr int kBadVersionBody = 42210;
inline constexpr int kBadBlendBody = 42211;
inline constexpr int kBadBlendSlot = 42212;
inline constexpr int kBadAssetInput = 42230;
inline constexpr int kBadAssetSlot = 42231;
inline constexpr int kInternal = 50000;
}  // namespace error_code

// The error record's text, as GraphQL errors carry it in their message.
std::string backendErrorBody(const std::string& message, int code);
HttpResponse backendErrorResponse(int status, const std::string& message, int code);

// A record id in a path: decimal digits only, as the service's integer path parameters.
std::optional<qint64> pathId(const QString& text);
// The 422 answer naming the path parameter `name` that is no integer.
HttpResponse pathIdInvalid(const char* name);

}  // namespace vorlane::fake_cloud
