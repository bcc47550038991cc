/*
 * Posts the calls for renders and takes and returns their records as JSON objects, without reading
 * them into typed records. Most replies pass through a `renderObject` reader that checks only the
 * shape; the detail-ws calls leave this to `postForJsonObject`. Fetches are marked Read and calls
 * that create or change something Command, which decides how freely a failed attempt is repeated.
 */
#include "app/rest/render_api_client.h"

#include "app/rest/reply_shapes.h"

namespace vorlane {

namespace {

constexpr char kRender[] = "Render";
constexpr char kTake[] = "Take";

// The returned function keeps the pointer, not the text, so `typeName` must outlive it; kRender
// and kTake do, being constants of static lifetime.
std::function<Json(const Json&)> renderObject(const char* typeName) {
  return [typeName](const Json& body) { return reply_shapes::object(body, typeName); };
}

QString renderPath(const char* format, std::int64_t id) { return QString::fromLatin1(format).arg(id); }

}  // namespace

QCoro::Task<Json> RenderApiClient::getRenderV2(std::int64_t id) {
  return postFor<Json>(renderPath("/render-api/v2/renders/detail/%1", id), std::nullopt, RequestKind::Read,
                       renderObject(kRender), kRender);
}

QCoro::Task<Json> RenderApiClient::getRenderWsV2(std::int64_t id) {
  return postForJsonObject(renderPath("/render-api/v2/renders/detail-ws/%1", id), RequestKind::Read);
}

// A 504 is not followed by another attempt, as the first may already have started a render.
QCoro::Task<Json> RenderApiClient::createStillRenderV2(Json body) {
  return postFor<Json>(QStringLiteral("/render-api/v2/renders/create-still"), std::move(body), RequestKind::Command,
                       renderObject(kRender), kRender);
}

QCoro::Task<Json> RenderApiClient::createVideoRenderV2(Json body) {
  return postFor<Json>(QStringLiteral("/render-api/v2/renders/create-video"), std::move(body), RequestKind::Command,
                       renderObject(kRender), kRender);
}

QCoro::Task<Json> RenderApiClient::retryRenderV2(std::int64_t id) {
  return postFor<Json>(renderPath("/render-api/v2/renders/%1/retry", id), std::nullopt, RequestKind::Command,
                       renderObject(kRender), kRender);
}

QCoro::Task<Json> RenderApiClient::cancelRenderV2(std::int64_t id) {
  return postFor<Json>(renderPath("/render-api/v2/renders/%1/cancel", id), std::nullopt, RequestKind::Command,
                       renderObject(kRender), kRender);
}

// Takes share the reader with renders; kTake only changes the type named in a JsonReadError.
QCoro::Task<Json> RenderApiClient::getTakeV2(std::int64_t id) {
  return postFor<Json>(renderPath("/render-api/v2/takes/detail/%1", id), std::nullopt, RequestKind::Read,
                       renderObject(kTake), kTake);
}

QCoro::Task<Json> RenderApiClient::getTakeWsV2(std::int64_t id) {
  return postForJsonObject(renderPath("/render-api/v2/takes/detail-ws/%1", id), RequestKind::Read);
}

QCoro::Task<Json> RenderApiClient::updateTakeV2(std::int64_t id, Json body) {
  return postFor<Json>(renderPath("/render-api/v2/takes/%1/update", id), std::move(body), RequestKind::Command,
                       renderObject(kTake), kTake);
}

}  // namespace vorlane
