/*
 * Moves a seeded job to a new status on request and keeps the places that show it in step: the
 * job's own peek, the processing or finished list that holds the job, and the take or render
 * record. A control call rewrites the lists first, then the record, and pushes events last, so
 * what goes out describes state that has already changed. Settling processed takes goes through
 * that same call. Seeding adds the renders that the jobs name to the CloudState these functions
 * share.
 */
#include "tools/fake_cloud/job_status_control.h"

#include <QDir>
#include <QFile>

#include <string>

#include "tools/fake_cloud/jobs_service.h"

namespace vorlane::fake_cloud {

namespace job_status {
namespace {

// Goes by prefix, so one test serves takes and renders: "DefaultTakeStatus" and
// "DefaultRenderStatus" are over, "QueuedRenderStatus" is in flight. An empty kind matches no
// prefix and counts as in flight.
bool inFlight(const std::string& statusType) {
  for (const char* over : {"Default", "Deleted", "Failed", "Cancelled"}) {
    if (statusType.starts_with(over)) return false;
  }
  return true;
}

// The status as the GraphQL peek carries it: its kind as "__typename".
Json peekForm(const Json& status) {
  Json out = Json::object();
  // jobs_service.cpp reads a peek's kind from "__typename"; under "status_type" the feed could not
  // tell a failed job from a completed one.
  out["__typename"] = status.value("status_type", std::string());
  for (const auto& [key, value] : status.items()) {
    if (key != "status_type") out[key] = value;
  }
  if (!out.contains("message")) out["message"] = nullptr;
  return out;
}

}  // namespace
}  // namespace job_status

bool seedJobRecords(CloudState& state, const QString& dataDir, QString* error) {
  QFile file(QDir(dataDir).filePath(QStringLiteral("jobs.json")));
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  // With exceptions off, text that does not parse gives a discarded value, which is not an object
  // and so ends in the error below.
  const Json seed = Json::parse(file.readAll().toStdString(), nullptr, false);
  if (!seed.is_object()) {
    if (error) *error = QStringLiteral("jobs.json is not a JSON object");
    return false;
  }
  for (const Json& render : seed.value("job_renders", Json::array())) {
    if (!render.is_object() || !render.contains("id")) continue;
    // A render already held under this id wins, so seeding again neither doubles nor resets it.
    if (!recordById(state.renders, render["id"])) state.renders.push_back(render);
  }
  return true;
}

std::optional<HttpResponse> jobStatusControl(CloudCore& core, EventGateway& gateway, const QString& action,
                                             const Json& body) {
  if (action != QLatin1String("jobs/status")) return std::nullopt;
  if (!body.contains("uid") || !body["uid"].is_string() || !body.contains("status") || !body["status"].is_object()) {
    return HttpResponse::json(400, Json{{"error", "jobs/status needs a uid and a status"}});
  }
  CloudState& state = core.state;
  const std::string uid = body["uid"].get<std::string>();
  const Json status = body["status"];
  const std::string updatedAt = core.isoNow();

  // The job that names the uid as its own record (a take job for a take, a render job for a render).
  Json moved;
  bool found = false, take = false;
  for (Json* list : {&state.processingJobs, &state.finishedJobs}) {
    Json kept = Json::array();
    for (Json& job : *list) {
      Json& type = job["job_type"];
      // A render job can carry a take_uid too, so the uid alone does not decide; the peek tells
      // which kind of job it is.
      const bool ownTake = type.contains("take_peek") && type.value("take_uid", std::string()) == uid;
      const bool ownRender = type.contains("render_peek") && type.value("render_uid", std::string()) == uid;
      // The first match moves, with the processing jobs searched first; later matches stay in
      // their list.
      if (!found && (ownTake || ownRender)) {
        found = true;
        take = ownTake;
        Json& peek = type[ownTake ? "take_peek" : "render_peek"];
        peek["status"] = job_status::peekForm(status);
        peek["updated_at"] = updatedAt;
        moved = job;
      } else {
        kept.push_back(job);
      }
    }
    *list = kept;
  }
  if (!found) return HttpResponse::json(404, Json{{"error", "no job names " + uid}});
  (job_status::inFlight(status.value("status_type", std::string())) ? state.processingJobs : state.finishedJobs)
      .push_back(moved);

  Json* record = recordByUid(take ? state.takes : state.renders, uid);
  const Json diff = {{"status", status}, {"updated_at", updatedAt}};
  // update replaces top-level keys whole, so nothing of the former status, such as its frame
  // counts, lingers in the record.
  if (record) record->update(diff);

  int reached = 0;
  if (body.value("push", true)) {
    const Json match = {
        {"correlation_id", ""}, {"owner_id", state.creator.value("id", Json())}, {"workspace_id", nullptr}};
    if (record) {
      const Json id = record->value("id", Json());
      reached += take ? gateway.push("take-delta-update",
                                     Json{{"correlation_id", ""}, {"take_id", id}, {"result_diff", diff}}, match)
                      : gateway.push("render-delta-update",
                                     Json{{"correlation_id", ""}, {"render_id", id}, {"result_diff", diff}}, match);
    }
    if (body.value("snapshot", true)) {
      const Json owner = {{"owner_id", state.creator.value("id", Json(0))}};
      reached += gateway.push("jobs-full-update", jobsSnapshotPayload(state, updatedAt, std::nullopt), owner);
    }
  }
  return HttpResponse::json(200, Json{{"ok", true}, {"reached", reached}, {"job", moved}});
}

int settleTakeJobs(CloudCore& core, EventGateway& gateway) {
  std::vector<std::pair<std::string, Json>> over;
  for (const Json& job : core.state.processingJobs) {
    const Json type = job.value("job_type", Json::object());
    if (!type.is_object() || !type.contains("take_peek")) continue;
    const std::string uid = type.value("take_uid", std::string());
    const Json* take = recordByUid(core.state.takes, uid);
    const Json status = take ? take->value("status", Json()) : Json();
    if (status.is_object() && !job_status::inFlight(status.value("status_type", std::string())))
      over.emplace_back(uid, status);
  }
  // Runs after the scan has ended, because each call replaces the very lists the loop above walks.
  for (const auto& [uid, status] : over)
    jobStatusControl(core, gateway, QStringLiteral("jobs/status"), Json{{"uid", uid}, {"status", status}});
  return int(over.size());
}

}  // namespace vorlane::fake_cloud
