#pragma once

// The render service's take and render calls for the seeded account: take detail, detail-ws
// (answers {} and pushes the take as a take full update), take update; render detail, detail-ws,
// create-video, create-still, retry and cancel, over the seeded takes and renders of the state
// (take files signed as they are served). The control call "render-api/records" adds either.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/http_server.h"
#include "tools/fake_cloud/take_seed.h"

namespace vorlane::fake_cloud {

class RenderApiService {
 public:
  // Sends an event to the streams whose filters match `match`; returns how many.
  using Push = std::function<int(const std::string& type, const Json& data, const Json& match)>;

  explicit RenderApiService(CloudCore& core) : core_(core) {}

  void setPush(Push push) { push_ = std::move(push); }
  void setSign(SignFile sign) { sign_ = std::move(sign); }
  // Told of every render created, after it is held.
  void setCreated(std::function<void(const Json& render)> created) { created_ = std::move(created); }

  static bool handles(const QString& path);
  HttpResponse handle(const HttpRequest& request, const AuthUser& user);

  // "render-api/records" {takes?: [...], renders?: [...]}: adds or replaces records by id.
  // "render-api/update" {take_id | render_id, diff, push?: "full" | "delta"}: merges the diff into
  // the record and pushes it, whole or as the diff.
  // "render-api/state": the created renders' request bodies, in order, with the ids they got.
  std::optional<HttpResponse> control(const QString& action, const Json& body);

 private:
  // A take of the asker's generated scenes (generated_scenes.h), which every account has.
  std::optional<HttpResponse> generatedTake(const HttpRequest& request, const AuthUser& user);
  HttpResponse handleTake(const HttpRequest& request, const QString& rest);
  HttpResponse handleRender(const HttpRequest& request, const QString& rest);
  HttpResponse createRender(const HttpRequest& request, bool video);
  Json* record(std::vector<Json>& records, qint64 id);
  std::string nowText() const;
  // A take as served: its file addresses signed for a day.
  Json served(const Json& take) const;
  // The seeded account's streams, and the run named by the correlation id.
  int pushEvent(const std::string& type, const Json& data);

  CloudCore& core_;
  Push push_;
  SignFile sign_;
  std::function<void(const Json& render)> created_;
  std::vector<Json> createBodies_;
  qint64 nextRenderId_ = 0;
};

}  // namespace vorlane::fake_cloud
