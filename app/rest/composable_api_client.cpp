/*
 * Turns composable and composable-version operations into POST calls. Each method picks a path, an
 * optional JSON body and a RequestKind, and hands them to a base-class helper whose task it
 * returns, so no state is kept here. Calls that give typed records also pass a reader, which
 * checks the reply's shape before `fromJson` sees it; the two detail-ws calls hand back plain
 * JSON. The RequestKind matters when a call fails: by CustomRetryEvaluator's rules a Command is
 * repeated in far fewer cases than a Read, so a call that changes records must be marked Command.
 */
#include "app/rest/composable_api_client.h"

#include "app/rest/reply_shapes.h"

namespace vorlane {

namespace composable_client {
namespace {

constexpr char kComposable[] = "Composable";
constexpr char kComposableVersion[] = "ComposableVersion";

// The shape check runs first, so a list or a text reply raises JsonReadError naming "Composable"
// and never reaches `fromJson`.
Composable composableOf(const Json& body) { return Composable::fromJson(reply_shapes::object(body, kComposable)); }

ComposableVersion versionOf(const Json& body) {
  return ComposableVersion::fromJson(reply_shapes::object(body, kComposableVersion));
}

// `format` holds one %1, which `arg` fills with the id in decimal: 42 turns
// ".../composables/%1/update" into ".../composables/42/update".
QString pathOf(const char* format, std::int64_t id) { return QString::fromLatin1(format).arg(id); }

}  // namespace
}  // namespace composable_client

QCoro::Task<Composable> ComposableApiClient::getComposable(std::int64_t id) {
  return postFor<Composable>(composable_client::pathOf("/composable-api/v2/composables/detail/%1", id), std::nullopt,
                             RequestKind::Read, composable_client::composableOf, composable_client::kComposable);
}

// Marked Read although it asks for a push, so after a failed attempt the same push may be asked
// for again.
QCoro::Task<Json> ComposableApiClient::getComposableWsV2(std::int64_t id) {
  return postForJsonObject(composable_client::pathOf("/composable-api/v2/composables/detail-ws/%1", id),
                           RequestKind::Read);
}

QCoro::Task<Composable> ComposableApiClient::updateComposableV2(std::int64_t id, Json body) {
  return postFor<Composable>(composable_client::pathOf("/composable-api/v2/composables/%1/update", id), std::move(body),
                             RequestKind::Command, composable_client::composableOf, composable_client::kComposable);
}

// The reply is read as a Composable here too: a body that is not an object fails the call even
// though the service may already have deleted the record.
QCoro::Task<Composable> ComposableApiClient::deleteComposableV2(std::int64_t id) {
  return postFor<Composable>(composable_client::pathOf("/composable-api/v2/composables/%1/delete", id), std::nullopt,
                             RequestKind::Command, composable_client::composableOf, composable_client::kComposable);
}

// Both ids are plain integers, so swapped arguments still compile. `resetVersion(42, 7)` posts
// {"version_id": 7} to the path of composable 42.
QCoro::Task<Composable> ComposableApiClient::resetVersion(std::int64_t id, std::int64_t versionId) {
  return postFor<Composable>(composable_client::pathOf("/composable-api/v2/composables/%1/reset-to-version", id),
                             Json{{"version_id", versionId}}, RequestKind::Command, composable_client::composableOf,
                             composable_client::kComposable);
}

// The id is that of the version itself, not of its composable; `listVersions` is the call that
// takes a composable's id.
QCoro::Task<ComposableVersion> ComposableApiClient::getComposableVersionV2(std::int64_t id) {
  return postFor<ComposableVersion>(composable_client::pathOf("/composable-api/v2/composable-versions/detail/%1", id),
                                    std::nullopt, RequestKind::Read, composable_client::versionOf,
                                    composable_client::kComposableVersion);
}

QCoro::Task<Json> ComposableApiClient::getComposableVersionWsV2(std::int64_t id) {
  return postForJsonObject(composable_client::pathOf("/composable-api/v2/composable-versions/detail-ws/%1", id),
                           RequestKind::Read);
}

// As a Command this is not repeated after a 502 or 504, where a second attempt could create a
// second version.
QCoro::Task<ComposableVersion> ComposableApiClient::createComposableVersionV2(Json body) {
  return postFor<ComposableVersion>(QStringLiteral("/composable-api/v2/composable-versions/create"), std::move(body),
                                    RequestKind::Command, composable_client::versionOf,
                                    composable_client::kComposableVersion);
}

QCoro::Task<ComposableVersion> ComposableApiClient::updateComposableVersionV2(std::int64_t id, Json body) {
  return postFor<ComposableVersion>(composable_client::pathOf("/composable-api/v2/composable-versions/%1/update", id),
                                    std::move(body), RequestKind::Command, composable_client::versionOf,
                                    composable_client::kComposableVersion);
}

// Here the service does the retrying. It is unrelated to the client sending a failed call again,
// and is itself a Command.
QCoro::Task<ComposableVersion> ComposableApiClient::retryComposableVersionV2(std::int64_t id) {
  return postFor<ComposableVersion>(composable_client::pathOf("/composable-api/v2/composable-versions/%1/retry", id),
                                    std::nullopt, RequestKind::Command, composable_client::versionOf,
                                    composable_client::kComposableVersion);
}

QCoro::Task<ComposableVersion> ComposableApiClient::cancelComposableVersionV2(std::int64_t id) {
  return postFor<ComposableVersion>(composable_client::pathOf("/composable-api/v2/composable-versions/%1/cancel", id),
                                    std::nullopt, RequestKind::Command, composable_client::versionOf,
                                    composable_client::kComposableVersion);
}

QCoro::Task<std::vector<ComposableVersionPeekV2>> ComposableApiClient::listVersions(std::int64_t composableId) {
  return postFor<std::vector<ComposableVersionPeekV2>>(
      composable_client::pathOf("/composable-api/v2/composable-versions/list-versions/%1", composableId), std::nullopt,
      RequestKind::Read,
      [](const Json& body) {
        // `objectList` checks the whole list before the first record is read, so one element that
        // is not an object fails the call; an empty list gives an empty vector.
        std::vector<ComposableVersionPeekV2> out;
        for (const Json& item : reply_shapes::objectList(body, "ComposableVersionPeekV2")) {
          out.push_back(ComposableVersionPeekV2::fromJson(item));
        }
        return out;
      },
      "List<ComposableVersionPeekV2>");
}

}  // namespace vorlane
