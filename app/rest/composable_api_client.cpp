#include "app/rest/composable_api_client.h"

#include "app/rest/reply_shapes.h"

namespace vorlane {

namespace {

constexpr char kComposable[] = "Composable";
constexpr char kComposableVersion[] = "ComposableVersion";

std::function<Json(const Json&)> composableObject(const char* typeName) {
  return [typeName](const Json& body) { return reply_shapes::object(body, typeName); };
}

QString composablePath(const char* format, std::int64_t id) { return QString::fromLatin1(format).arg(id); }

}  // namespace

QCoro::Task<Json> ComposableApiClient::getComposable(std::int64_t id) {
  return postFor<Json>(composablePath("/composable-api/v2/composables/detail/%1", id), std::nullopt, RequestKind::Read,
                       composableObject(kComposable), kComposable);
}

QCoro::Task<Json> ComposableApiClient::getComposableWsV2(std::int64_t id) {
  return postForJsonObject(composablePath("/composable-api/v2/composables/detail-ws/%1", id), RequestKind::Read);
}

QCoro::Task<Json> ComposableApiClient::updateComposableV2(std::int64_t id, Json body) {
  return postFor<Json>(composablePath("/composable-api/v2/composables/%1/update", id), std::move(body),
                       RequestKind::Command, composableObject(kComposable), kComposable);
}

QCoro::Task<Json> ComposableApiClient::deleteComposableV2(std::int64_t id) {
  return postFor<Json>(composablePath("/composable-api/v2/composables/%1/delete", id), std::nullopt,
                       RequestKind::Command, composableObject(kComposable), kComposable);
}

QCoro::Task<Json> ComposableApiClient::resetVersion(std::int64_t id, std::int64_t versionId) {
  return postFor<Json>(composablePath("/composable-api/v2/composables/%1/reset-to-version", id),
                       Json{{"version_id", versionId}}, RequestKind::Command, composableObject(kComposable), kComposable);
}

QCoro::Task<Json> ComposableApiClient::getComposableVersionV2(std::int64_t id) {
  return postFor<Json>(composablePath("/composable-api/v2/composable-versions/detail/%1", id), std::nullopt,
                       RequestKind::Read, composableObject(kComposableVersion), kComposableVersion);
}

QCoro::Task<Json> ComposableApiClient::getComposableVersionWsV2(std::int64_t id) {
  return postForJsonObject(composablePath("/composable-api/v2/composable-versions/detail-ws/%1", id), RequestKind::Read);
}

QCoro::Task<Json> ComposableApiClient::createComposableVersionV2(Json body) {
  return postFor<Json>(QStringLiteral("/composable-api/v2/composable-versions/create"), std::move(body),
                       RequestKind::Command, composableObject(kComposableVersion), kComposableVersion);
}

QCoro::Task<Json> ComposableApiClient::updateComposableVersionV2(std::int64_t id, Json body) {
  return postFor<Json>(composablePath("/composable-api/v2/composable-versions/%1/update", id), std::move(body),
                       RequestKind::Command, composableObject(kComposableVersion), kComposableVersion);
}

QCoro::Task<Json> ComposableApiClient::retryComposableVersionV2(std::int64_t id) {
  return postFor<Json>(composablePath("/composable-api/v2/composable-versions/%1/retry", id), std::nullopt,
                       RequestKind::Command, composableObject(kComposableVersion), kComposableVersion);
}

QCoro::Task<Json> ComposableApiClient::cancelComposableVersionV2(std::int64_t id) {
  return postFor<Json>(composablePath("/composable-api/v2/composable-versions/%1/cancel", id), std::nullopt,
                       RequestKind::Command, composableObject(kComposableVersion), kComposableVersion);
}

QCoro::Task<std::vector<Json>> ComposableApiClient::listVersions(std::int64_t composableId) {
  return postFor<std::vector<Json>>(
      composablePath("/composable-api/v2/composable-versions/list-versions/%1", composableId), std::nullopt,
      RequestKind::Read, [](const Json& body) { return reply_shapes::objectList(body, "ComposableVersionPeekV2"); },
      "List<ComposableVersionPeekV2>");
}

}  // namespace vorlane
