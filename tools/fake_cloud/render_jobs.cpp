/*
 * Carries a new render from creation to its finished files. started() books the job, charges the
 * wallet, raises the take's render count, pushes these changes and arms the first timer; each tick
 * then calls advance(), which moves the render one status on and has finish() attach files at the
 * last step. The control call uses the same advance(). The render has to be in the state before
 * started() runs, since later steps look it up there by id.
 */
#include "tools/fake_cloud/render_jobs.h"

#include <QPointer>
#include <QTimer>

#include <vector>

#include "tools/fake_cloud/checkout_completion.h"
#include "tools/fake_cloud/job_status_control.h"
#include "tools/fake_cloud/jobs_service.h"
#include "tools/fake_cloud/render_pricing.h"
#include "tools/fake_cloud/render_seed.h"
#include "tools/fake_cloud/storage_service.h"

namespace vorlane::fake_cloud {

namespace render_jobs {
namespace {

constexpr qint64 kFileSeconds = 24 * 3600;

bool isVideo(const Json& render) {
  return render.value("render_type", Json::object()).value("render_type_key", std::string()) == "VideoRenderType";
}

qint64 frames(const Json& render) {
  const Json& type = render.value("render_type", Json::object());
  if (!isVideo(render)) return 1;
  // Both ends count: frames 0 to 89 make 90. A reversed range such as 10 to 5 gives -4 and is
  // raised to 1.
  return std::max<qint64>(1, type.value("frame_end", qint64(0)) - type.value("frame_start", qint64(0)) + 1);
}

}  // namespace
}  // namespace render_jobs

void RenderJobs::started(const Json& render) {
  CloudState& state = core_.state;
  const Json* take = recordById(state.takes, render.value("take_id", Json()));
  state.processingJobs.push_back(Json{{"__typename", "Job"},
                                      {"uid", "job_" + render.value("uid", std::string())},
                                      {"job_type",
                                       {{"__typename", "RenderJobType"},
                                        {"render_uid", render["uid"]},
                                        {"take_uid", take ? take->value("uid", Json()) : Json()},
                                        {"render_peek", renderSeedGqlPeek(render)}}}});
  // The price the render service set on the record; a render made otherwise is priced here.
  const Json priced = render.value("flow_consumed", Json());
  const qint64 cost = priced.is_number() ? priced.get<qint64>() : renderCredits(state, render, take ? *take : Json());
  // The parameter is read-only, so the price is written to the held record, which the later full
  // update sends.
  if (Json* held = recordById(state.renders, render.value("id", Json()))) (*held)["flow_consumed"] = cost;
  const Json wallet =
      changeWallet(core_, -cost, "rtt_render_" + render.value("uid", std::string()),
                   Json{{"burn_reason", "BurnReasonRendering"}, {"__typename", "BurnTokenTransactionType"}});
  gateway_.push("render-token-balance-update", wallet, Json{{"correlation_id", wallet["correlation_id"]}});
  const std::string now = core_.isoNow();
  // The take counts its renders, and says so as the service does.
  if (Json* counted = recordById(state.takes, render.value("take_id", Json()))) {
    const Json diff{{"render_count", counted->value("render_count", qint64(0)) + 1}, {"updated_at", now}};
    counted->update(diff);
    const Json match = {
        {"correlation_id", ""}, {"owner_id", state.creator.value("id", Json())}, {"workspace_id", nullptr}};
    gateway_.push("take-delta-update",
                  Json{{"correlation_id", ""}, {"take_id", (*counted)["id"]}, {"result_diff", diff}}, match);
  }
  gateway_.push("jobs-full-update", jobsSnapshotPayload(state, now, std::nullopt),
                Json{{"owner_id", state.creator.value("id", Json(0))}});
  schedule(render.value("id", qint64(0)));
}

// A negative interval arms nothing. Each tick arms the next only after a successful advance, so
// the chain ends once the render is done, cancelled or gone. A control call does not cancel a
// waiting tick, which then moves the render a further stage.
void RenderJobs::schedule(qint64 renderId) {
  if (stageIntervalMs_ < 0) return;
  // Qt drops the call if timerContext_ is destroyed first, so this object must live as long as
  // that context. The id is captured, not a pointer, as the list can change between ticks.
  QTimer::singleShot(stageIntervalMs_, timerContext_, [this, renderId] {
    if (!advance(renderId)) return;
    if (changed_) changed_();
    schedule(renderId);
  });
}

std::optional<Json> RenderJobs::advance(qint64 renderId) {
  Json* render = recordById(core_.state.renders, Json(renderId));
  if (!render) return std::nullopt;
  const std::string now = render->value("status", Json::object()).value("status_type", std::string());
  Json next;
  if (now == "QueuedRenderStatus") {
    next = {{"status_type", "PreparingRenderStatus"}, {"message", nullptr}};
  } else if (now == "PreparingRenderStatus") {
    const qint64 frames = render_jobs::frames(*render);
    // Integer halves: 90 frames show 45 done, a still shows 0 of 1.
    next = {{"status_type", "RenderingRenderStatus"},
            {"message", nullptr},
            {"rendered_frames", frames / 2},
            {"total_frames", frames}};
  } else if (now == "RenderingRenderStatus") {
    next = {{"status_type", "PackagingRenderStatus"}, {"message", nullptr}};
  } else if (now == "PackagingRenderStatus") {
    // The files are put on the record before the status changes, so whoever sees
    // DefaultRenderStatus finds them there.
    finish(*render);
    next = {{"status_type", "DefaultRenderStatus"}, {"message", nullptr}};
  } else {
    return std::nullopt;
  }
  // The new status is not written here but handed to jobStatusControl with the render's uid. The
  // render pointer is used again below, so that call must not add or remove renders.
  jobStatusControl(core_, gateway_, QStringLiteral("jobs/status"),
                   Json{{"uid", render->value("uid", std::string())}, {"status", next}});
  if (next["status_type"] == "DefaultRenderStatus") {
    // The files came with the last stage: the whole record goes out, as the service sends it.
    const Json match = {
        {"correlation_id", ""}, {"owner_id", core_.state.creator.value("id", Json())}, {"workspace_id", nullptr}};
    gateway_.push("render-full-update", Json{{"correlation_id", ""}, {"render", *render}}, match);
  }
  return next;
}

void RenderJobs::finish(Json& render) {
  // The files of a finished seeded render of the same kind, copied under this render's id.
  const std::string kind = render.value("render_type", Json::object()).value("render_type_key", std::string());
  // The first match in list order serves, and it may be one finished here earlier. Unlike in the
  // feed, a missing status does not count as done.
  const Json* model = nullptr;
  for (const Json& r : core_.state.renders) {
    if (r.value("render_type", Json::object()).value("render_type_key", std::string()) == kind &&
        r.value("status", Json::object()).value("status_type", std::string()) == "DefaultRenderStatus" &&
        !r.value("artifacts", Json::array()).empty() && r.value("id", Json()) != render.value("id", Json())) {
      model = &r;
      break;
    }
  }
  Json artifacts = Json::array();
  if (model) {
    // The closing slash keeps render 1 from also taking the files of render 12.
    const std::string from = "renders/" + std::to_string((*model)["id"].get<qint64>()) + "/";
    const std::string to = "renders/" + std::to_string(render["id"].get<qint64>()) + "/";
    // Gathered first and stored after the walk, so the file map does not change while it is being
    // read.
    std::vector<std::pair<std::string, StoredFile>> copies;
    for (const auto& [key, file] : core_.state.files) {
      if (key.starts_with(from)) copies.emplace_back(to + key.substr(from.size()), file);
    }
    for (auto& [key, file] : copies) core_.state.files[key] = std::move(file);
    const std::string expire = core_.isoTime(core_.nowMs() + render_jobs::kFileSeconds * 1000);
    for (Json artifact : (*model)["artifacts"]) {
      const std::string key = StorageService::keyOf(artifact.value("download_url", std::string()));
      // Only files under the model's folder were copied, so an artifact kept elsewhere has no copy
      // to point to and is left out.
      if (!key.starts_with(from)) continue;
      artifact["download_url"] = sign_(to + key.substr(from.size()), render_jobs::kFileSeconds);
      artifact["download_expire"] = expire;
      artifacts.push_back(std::move(artifact));
    }
    render["render_duration_seconds"] = model->value("render_duration_seconds", Json());
  }
  // Without a model the render still finishes, with an empty list of artifacts.
  render["artifacts"] = artifacts;
}

std::optional<HttpResponse> RenderJobs::control(const QString& action, const Json& body) {
  if (action != QLatin1String("renders/advance")) return std::nullopt;
  const Json id = body.value("render_id", Json());
  if (!id.is_number_integer()) return HttpResponse::json(400, Json{{"error", "renders/advance needs a render_id"}});
  const std::optional<Json> status = advance(id.get<qint64>());
  // Covers an unknown id as well as a render already done, failed or cancelled.
  if (!status) return HttpResponse::json(404, Json{{"error", "no render in flight has the id " + id.dump()}});
  return HttpResponse::json(200, Json{{"ok", true}, {"status", *status}});
}

}  // namespace vorlane::fake_cloud
