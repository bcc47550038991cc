/*
 * Answers the GraphQL queries and the delete mutation about jobs from the lists in CloudState, and
 * turns those lists into event payloads. The seed has to be loaded before an answer makes sense:
 * it fills the job lists, the export table and the stored file bytes. Jobs are held in GraphQL
 * form, with "__typename" on their unions, so answers pass them on as they are while the event
 * stream needs a conversion. Callers other than the seeded account get empty lists rather than an
 * error. Deleting takes jobs and exports away but leaves the take and render records in place with
 * a new status.
 */
#include "tools/fake_cloud/jobs_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <set>

#include "tools/fake_cloud/feed_service.h"
#include "tools/fake_cloud/render_seed.h"
#include "tools/fake_cloud/storage_service.h"

namespace vorlane::fake_cloud {

namespace {

// Used twice by the schema: a name here becomes an object type and also a member of the
// RenderStatus union, so a new kind needs adding in this one place.
const std::vector<std::string>& renderStatusKinds() {
  static const std::vector<std::string> kinds = {"DefaultRenderStatus",
                                                 "DeletedRenderStatus",
                                                 "QueuedRenderStatus",
                                                 "PackagingRenderStatus",
                                                 "RenderingRenderStatus",
                                                 "QueuedForPreparationRenderStatus",
                                                 "PreparingRenderStatus",
                                                 "QueuedForRenderingRenderStatus",
                                                 "QueuedForPackagingRenderStatus",
                                                 "FailedRenderStatus",
                                                 "CancelledRenderStatus",
                                                 "QueuedForVODPackagingRenderStatus",
                                                 "VODPackagingRenderStatus",
                                                 "QueuedForStabilizingRenderStatus",
                                                 "StabilizingRenderStatus",
                                                 "BuildingRenderStatus"};
  return kinds;
}

// The artifact_type strings of jobs.json go out as the "__typename" of the RenderArtifactType
// union, so they have to be names from this list.
const std::vector<std::string>& artifactKinds() {
  static const std::vector<std::string> kinds = {"BeautyPassRenderArtifactType",
                                                 "BeautyPassOptimizedRenderArtifactType",
                                                 "BeautyPass1KRenderArtifactType",
                                                 "BlendZipRenderArtifactType",
                                                 "VideoRenderArtifactType",
                                                 "ProresVideoRenderArtifactType",
                                                 "StabilizedVideoRenderArtifactType",
                                                 "ThumbnailRenderArtifactType",
                                                 "HlsHqRenderArtifactType",
                                                 "Hls720pNoAudioRenderArtifactType",
                                                 "HlsMasterRenderArtifactType",
                                                 "BeautyPass512RenderArtifactType",
                                                 "BlendZstRenderArtifactType",
                                                 "StabilizedHlsHqRenderArtifactType",
                                                 "MultilayerExrFramesZipRenderArtifactType",
                                                 "MultilayerExrFrameRenderArtifactType",
                                                 "AudioMixdownLinearPCMRenderArtifactType"};
  return kinds;
}

// Bytes that differ from file to file, the same in every run.
QByteArray exportFileBytes(const std::string& key, qint64 size) {
  QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
  // The state of a xorshift generator. Zero would stay zero through the shifts below and fill the
  // file with zero bytes; setting the lowest bit rules that out.
  quint32 x = static_cast<quint32>(qHash(QByteArray::fromStdString(key))) | 1u;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = static_cast<char>(x & 0xff);
  }
  return bytes;
}

// Encodes the raw 16-byte digest, not its hex text, so a checksum is 24 characters long.
std::string md5Base64(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64().toStdString();
}

bool seededCaller(const CloudState& state, const std::string& callerUid) {
  return callerUid == state.accountFirebaseUid;
}

// Returns a reference into the job, or to the static empty object for a job without a peek, so the
// job must outlive the result. A peek without a status makes at() throw.
const Json& statusOf(const Json& job) {
  static const Json none = Json::object();
  const Json& type = job.at("job_type");
  if (type.contains("take_peek")) return type["take_peek"].at("status");
  if (type.contains("render_peek")) return type["render_peek"].at("status");
  return none;
}

// Gives an empty string for a status without "__typename", which the feed then counts as
// completed.
std::string kindOf(const Json& status) { return status.value("__typename", std::string()); }

// Looks at both uids whatever the kind of job, so a take's uid also names the render jobs that
// carry it as their take_uid.
bool jobNames(const Json& job, const std::string& uid) {
  const Json& type = job.at("job_type");
  return type.value("take_uid", std::string()) == uid || type.value("render_uid", std::string()) == uid;
}

// A GraphQL record as the event stream writes it: union members keyed by their kind.
Json eventFormOf(const Json& gql) {
  // Recurses through arrays and objects, so a status deep inside a job's peek is converted as
  // well; plain values come back unchanged.
  if (gql.is_array()) {
    Json out = Json::array();
    for (const Json& e : gql) out.push_back(eventFormOf(e));
    return out;
  }
  if (!gql.is_object()) return gql;
  Json out = Json::object();
  for (const auto& [key, value] : gql.items()) {
    if (key == "__typename") continue;
    out[key] = eventFormOf(value);
  }
  const std::string kind = gql.value("__typename", std::string());
  // The kind moves from "__typename" to the key the event form uses for that union: {"__typename":
  // "QueuedRenderStatus", "message": null} becomes {"status_type": "QueuedRenderStatus",
  // "message": null}. Kinds that match neither test, such as "Job", lose their name without a
  // replacement.
  if (kind.ends_with("TakeStatus") || kind.ends_with("RenderStatus")) out["status_type"] = kind;
  if (kind.ends_with("JobType")) out["job_type_key"] = kind;
  return out;
}

}  // namespace

void addJobsSchema(GqlSchema& schema) {
  const GqlFieldType str{"String"}, integer{"Int"}, real{"Float"};
  // The true beside a type marks a field that is answered with an array, as getJobsFeed and
  // processing_jobs are.
  schema.addObject("Query", {{"getProcessingJobs", {"JobsQueryResponse"}},
                             {"getJobsFeed", {"Job", true}},
                             {"batchExportTake", {"TakeBatchExportResponse"}}});
  schema.addObject("Mutation", {{"batchDeleteTake", {"TakeBatchDeleteResponse"}}});
  schema.addObject("JobsQueryResponse", {{"processing_jobs", {"Job", true}},
                                         {"take_jobs_to_query_result", {"Job", true}},
                                         {"render_token_balance", integer}});
  schema.addObject("Job", {{"uid", str}, {"job_type", {"JobType"}}});
  schema.addUnion("JobType", {"RenderJobType", "TakeJobType"});
  schema.addObject("RenderJobType", {{"render_uid", str}, {"take_uid", str}, {"render_peek", {"RenderPeek"}}});
  schema.addObject("TakeJobType", {{"take_uid", str}, {"take_peek", {"TakePeek"}}});
  schema.addObject("RenderPeek", {{"id", integer},
                                  {"uid", str},
                                  {"created_at", str},
                                  {"updated_at", str},
                                  {"thumbnail_download_url", str},
                                  {"thumbnail_download_expire", str},
                                  {"aspect_ratio_as_fraction", real},
                                  {"render_type_key", str},
                                  {"render_duration_seconds", integer},
                                  {"status", {"RenderStatus"}},
                                  {"owner_id", integer}});
  for (const std::string& kind : renderStatusKinds()) schema.addObject(kind, {{"message", str}});
  // These two kinds have fields beyond the message that the loop above gives to each kind.
  schema.addObject("RenderingRenderStatus", {{"rendered_frames", integer}, {"total_frames", integer}});
  schema.addObject("FailedRenderStatus", {{"error", str}, {"stack_trace", str}});
  schema.addUnion("RenderStatus", renderStatusKinds());
  schema.addObject("TakeBatchExportResponse", {{"artifacts", {"RenderArtifact", true}}});
  schema.addObject(
      "RenderArtifact",
      {{"artifact_type", {"RenderArtifactType"}}, {"download_url", str}, {"download_expire", str}, {"checksum", str}});
  for (const std::string& kind : artifactKinds()) schema.addObject(kind, {{"message", str}});
  schema.addUnion("RenderArtifactType", artifactKinds());
  schema.addObject("TakeBatchDeleteResponse", {{"takes_deleted", {"String", true}}});
}

// Types are written in GraphQL notation, where "[String!]!" is a required list without nulls. The
// names used as keys are the ones jobsArguments refers to, so a renamed input type has to change
// in both tables.
const std::map<std::string, JobsFieldList>& jobsInputTypes() {
  static const std::map<std::string, JobsFieldList> types = {
      {"JobsQueryInput", {{"take_jobs_to_query", "[String!]!"}}},
      {"JobsFeedFilterInput",
       {{"include_processing", "Boolean"},
        {"include_completed", "Boolean"},
        {"include_failed", "Boolean"},
        {"include_cancelled", "Boolean"}}},
      {"TakeBatchExportInput", {{"uids", "[String!]!"}, {"uid_type", "UidType"}}},
      {"TakeBatchDeleteInput", {{"uids", "[String!]!"}, {"uid_type", "UidType"}}},
  };
  return types;
}

// Keyed as parent type, dot, field, with the same field names that addJobsSchema gives to Query
// and Mutation.
const std::map<std::string, JobsFieldList>& jobsArguments() {
  static const std::map<std::string, JobsFieldList> args = {
      {"Query.getProcessingJobs", {{"query_in", "JobsQueryInput!"}}},
      {"Query.getJobsFeed", {{"skip", "Int"}, {"limit", "Int"}, {"feed_filter_in", "JobsFeedFilterInput!"}}},
      {"Query.batchExportTake", {{"batch_export_in", "TakeBatchExportInput!"}}},
      {"Mutation.batchDeleteTake", {{"batch_delete_in", "TakeBatchDeleteInput!"}}},
  };
  return args;
}

const std::map<std::string, std::vector<std::string>>& jobsEnumTypes() {
  static const std::map<std::string, std::vector<std::string>> types = {{"UidType", {"TakeUidType", "RenderUidType"}}};
  return types;
}

// Returns false with a message for a file that cannot be opened, is not an object or lacks an
// expected key. The state is filled step by step, so after a failure it may hold the jobs without
// their exports.
bool loadJobsSeed(CloudState& state, const QString& dir, QString* error) {
  QFile file(QDir(dir).filePath(QStringLiteral("jobs.json")));
  const auto fail = [&](const QString& why) {
    if (error) *error = QStringLiteral("seed data %1 is malformed: %2").arg(file.fileName(), why);
    return false;
  };
  if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
  const Json seed = Json::parse(file.readAll().toStdString(), nullptr, false);
  if (!seed.is_object()) return fail(QStringLiteral("not a JSON object"));
  try {
    state.processingJobs = seed.at("processing_jobs");
    state.finishedJobs = seed.at("finished_jobs");
    for (Json* list : {&state.processingJobs, &state.finishedJobs}) {
      // The seed need not name the type of a job itself; the answers pass these records on as they
      // are held, so it is set once here.
      for (Json& job : *list) job["__typename"] = "Job";
    }
    state.renderExports = Json::object();
    for (const auto& [renderUid, artifacts] : seed.at("render_exports").items()) {
      Json list = Json::array();
      for (const Json& a : artifacts) {
        const std::string key = a.at("key").get<std::string>();
        const QByteArray bytes = exportFileBytes(key, a.at("size").get<qint64>());
        // The download name is what follows the last slash: "a/b/c.zip" gives "c.zip". A key
        // without a slash is taken whole, because rfind then returns npos and adding 1 wraps it to
        // 0.
        state.files[key] = {bytes, QString::fromStdString(key.substr(key.rfind('/') + 1))};
        // The control case: a checksum that no download of the file can match.
        const std::string checksum = a.value("wrong_checksum", false) ? md5Base64(bytes + "x") : md5Base64(bytes);
        // Keeps the storage key instead of a URL, since download URLs are signed with an expiry at
        // the time of each export.
        list.push_back({{"artifact_type", a.at("artifact_type")}, {"key", key}, {"checksum", checksum}});
      }
      state.renderExports[renderUid] = list;
    }
  } catch (const std::exception& e) {
    return fail(QString::fromUtf8(e.what()));
  }
  return true;
}

Json answerProcessingJobs(const CloudCore& core, const Json& args, const std::string& callerUid) {
  const CloudState& state = core.state;
  const bool seeded = seededCaller(state, callerUid);
  Json queried = Json::array();
  if (seeded) {
    // Results follow the order of the uids asked for, and a uid given twice brings its jobs twice.
    // Finished jobs are searched too, so a caller can learn how a job that left the processing
    // list ended.
    for (const Json& uid : args["query_in"].value("take_jobs_to_query", Json::array())) {
      for (const Json* list : {&state.processingJobs, &state.finishedJobs}) {
        for (const Json& job : *list) {
          if (job["job_type"].value("take_uid", std::string()) == uid.get<std::string>()) queried.push_back(job);
        }
      }
    }
  }
  // The balance is looked up apart from the jobs: another known creator gets their own balance
  // beside empty job lists, and an unknown caller gets 0.
  const Json* creator = seeded ? &state.creator : nullptr;
  if (!creator) {
    const auto it = state.otherCreators.find(callerUid);
    if (it != state.otherCreators.end()) creator = &it->second;
  }
  const qint64 balance =
      creator ? creator->value("render_token_balance", Json::object()).value("balance", qint64(0)) : 0;
  return Json{{"__typename", "JobsQueryResponse"},
              {"processing_jobs", seeded ? state.processingJobs : Json::array()},
              {"take_jobs_to_query_result", queried},
              {"render_token_balance", balance}};
}

Json answerJobsFeed(const CloudCore& core, const Json& args, const std::string& callerUid) {
  const CloudState& state = core.state;
  if (!seededCaller(state, callerUid)) return Json::array();
  const Json filter = args.value("feed_filter_in", Json::object());
  // A flag counts only when it is exactly true; one that is missing or null leaves its group out.
  // The is_object test comes first because value() throws on anything else, such as a null filter.
  const auto flag = [&](const char* key) { return filter.is_object() && filter.value(key, Json()) == Json(true); };
  Json all = Json::array();
  if (flag("include_processing")) {
    for (const Json& job : state.processingJobs) all.push_back(job);
  }
  // Finished jobs follow the processing ones in the order they are held. Whatever is neither
  // failed nor cancelled falls under include_completed.
  for (const Json& job : state.finishedJobs) {
    const std::string kind = kindOf(statusOf(job));
    const bool failed = kind.starts_with("Failed"), cancelled = kind.starts_with("Cancelled");
    if ((failed && flag("include_failed")) || (cancelled && flag("include_cancelled")) ||
        (!failed && !cancelled && flag("include_completed"))) {
      all.push_back(job);
    }
  }
  // A negative skip is treated as 0, which keeps the index below valid. With 4 jobs, skip 2 and
  // limit 3 the page holds indexes 2 and 3; a limit of 0 or less gives an empty page.
  const qint64 skip = std::max<qint64>(integerArgument(args, "skip", 0), 0);
  const qint64 limit = integerArgument(args, "limit", 64);
  Json page = Json::array();
  for (qint64 i = skip; i < static_cast<qint64>(all.size()) && i < skip + limit; ++i)
    page.push_back(all[static_cast<size_t>(i)]);
  return page;
}

Json answerBatchExport(const CloudCore& core, const StorageService& storage, const Json& args,
                       const std::string& callerUid) {
  const CloudState& state = core.state;
  const Json& in = args["batch_export_in"];
  Json artifacts = Json::array();
  // Without a uid_type the uids are taken as render uids; any other type is answered with an empty
  // artifact list.
  const bool renders = in.value("uid_type", Json("RenderUidType")) == "RenderUidType";
  if (seededCaller(state, callerUid) && renders) {
    constexpr qint64 kValidSeconds = 3600;
    for (const Json& uid : in.at("uids")) {
      // Exports from jobs.json come first. A uid that is neither there nor among the held renders
      // adds nothing and raises no error.
      const auto it = state.renderExports.find(uid.get<std::string>());
      if (it == state.renderExports.end()) {
        // Any other render exports the files it carries, where the download host holds them.
        const Json* render = recordByUid(state.renders, uid.get<std::string>());
        for (const Json& a : render ? renderSeedGqlArtifacts(*render) : Json::array()) {
          const std::string key = StorageService::keyOf(a.value("download_url", std::string()));
          // Leaves out files that are not in the store, so no URL is signed for a key without
          // bytes behind it.
          if (key.empty() || !state.files.contains(key)) continue;
          Json artifact = a;
          artifact["download_url"] = storage.signedDownloadUrl(key, kValidSeconds);
          // Same span as the signature, in milliseconds: 3600 seconds add 3,600,000 to the current
          // time.
          artifact["download_expire"] = core.isoTime(core.nowMs() + kValidSeconds * 1000);
          artifacts.push_back(std::move(artifact));
        }
        continue;
      }
      for (const Json& a : *it) {
        const std::string key = a["key"].get<std::string>();
        // The stored kind is a plain string; here it is wrapped as a union member with its own
        // "__typename", the shape the schema declares for artifact_type.
        artifacts.push_back({{"__typename", "RenderArtifact"},
                             {"artifact_type", {{"__typename", a["artifact_type"]}, {"message", nullptr}}},
                             {"download_url", storage.signedDownloadUrl(key, kValidSeconds)},
                             {"download_expire", core.isoTime(core.nowMs() + kValidSeconds * 1000)},
                             {"checksum", a["checksum"]}});
      }
    }
  }
  return Json{{"__typename", "TakeBatchExportResponse"}, {"artifacts", artifacts}};
}

Json answerBatchDelete(CloudCore& core, const Json& args, const std::string& callerUid) {
  CloudState& state = core.state;
  Json deleted = Json::array();
  if (seededCaller(state, callerUid)) {
    // A uid is reported as deleted when a job, an export or a record matched it. Unknown uids are
    // left out of the answer without failing the others.
    for (const Json& uid : args["batch_delete_in"].at("uids")) {
      bool found = false;
      for (Json* list : {&state.processingJobs, &state.finishedJobs}) {
        // Builds a new list of the jobs to keep instead of erasing while iterating, which would
        // invalidate the loop.
        Json kept = Json::array();
        for (const Json& job : *list) {
          if (jobNames(job, uid.get<std::string>())) {
            found = true;
          } else {
            kept.push_back(job);
          }
        }
        *list = kept;
      }
      if (state.renderExports.contains(uid.get<std::string>())) found = true;
      state.renderExports.erase(uid.get<std::string>());
      // The records stay, as the service keeps them, with a deleted status.
      const bool takes = args["batch_delete_in"].value("uid_type", std::string()) == "TakeUidType";
      for (Json& record : takes ? state.takes : state.renders) {
        if (record.value("uid", std::string()) != uid.get<std::string>()) continue;
        record["status"] =
            Json{{"status_type", takes ? "DeletedTakeStatus" : "DeletedRenderStatus"}, {"message", nullptr}};
        found = true;
      }
      if (found) deleted.push_back(uid);
    }
  }
  return Json{{"__typename", "TakeBatchDeleteResponse"}, {"takes_deleted", deleted}};
}

// The balance goes out as the whole wallet object, unlike the plain number in
// answerProcessingJobs. A given wallet takes the place of the creator's own; without either it is
// an empty object.
Json jobsSnapshotPayload(const CloudState& state, const std::string& timestamp, const std::optional<Json>& wallet) {
  return Json{{"correlation_id", state.creator.value("uid", Json(""))},
              {"processing_jobs", eventFormOf(state.processingJobs)},
              {"timestamp", timestamp},
              {"render_token_balance", wallet ? *wallet : state.creator.value("render_token_balance", Json::object())}};
}

}  // namespace vorlane::fake_cloud
