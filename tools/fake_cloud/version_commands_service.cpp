/*
 * Answers the retry, cancel and create commands for composable versions, and supplies the schema
 * and replies of the splat mutations. A successful retry, cancel or Blender scene creation first
 * changes the shared state, then pushes a partial update with the caller's correlation id; for a
 * retry or creation, buildStarted_ is then told the version id. Callers other than the account's
 * owner find no record and get the same 404 as for an unknown id. The splat functions keep no
 * state: the schema, input types and arguments describe what answerSplatMutation accepts and
 * returns, so their names must stay in step.
 */
#include "tools/fake_cloud/version_commands_service.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

#include "tools/fake_cloud/asset_service.h"
#include "tools/fake_cloud/backend_errors.h"
#include "tools/fake_cloud/composable_service.h"
#include "tools/fake_cloud/version_builds.h"

namespace vorlane::fake_cloud {

namespace commands_service {
namespace {

const QString kVersionsPrefix = QStringLiteral("/composable-api/v2/composable-versions/");

// "<id>/retry" or "<id>/cancel" below the versions prefix.
std::optional<std::pair<qint64, QString>> commandOf(const QString& path) {
  // Anchored at both ends, so "12/retry" gives 12 and "retry", while "12/retry/x" gives nothing.
  // The pattern is compiled once.
  static const QRegularExpression pattern(QStringLiteral("^(\\d+)/(retry|cancel)$"));
  const auto m = pattern.match(path.mid(kVersionsPrefix.size()));
  // The text after the prefix length was cut before the prefix itself was tested, so a match
  // counts only together with this test.
  if (!path.startsWith(kVersionsPrefix) || !m.hasMatch()) return std::nullopt;
  return std::pair{m.captured(1).toLongLong(), m.captured(2)};
}

// The body the conversion sends, checked key by key; the problem, or nothing.
std::optional<std::string> checkCreateBody(const Json& body) {
  // Returns the first problem found. A body that failed to parse is also not an object and stops
  // here, which the key lookups below depend on.
  if (!body.is_object()) return "body is not an object";
  for (const char* key : {"uid", "name", "platform_type"}) {
    if (!body.contains(key) || !body[key].is_string()) return std::string(key) + " must be a text";
  }
  if (!body.contains("composable_id") || !body["composable_id"].is_number_integer())
    return "composable_id must be an integer";
  if (!body.contains("auto_generate_proxy") || !body["auto_generate_proxy"].is_boolean())
    return "auto_generate_proxy must be a flag";
  // value() returns a temporary; binding it to a const reference keeps it alive to the end of the
  // function.
  const Json& typeIn = body.value("composable_type_in", Json());
  if (!typeIn.is_object() || typeIn.value("composable_type_key", "") != "SceneComposableType")
    return "only scene versions are made here";
  const Json& scene = typeIn.value("scene_type", Json());
  if (!scene.is_object() || scene.value("scene_type_key", "") != "BlenderComposableSceneType")
    return "only Blender scenes are made here";
  // The key must be present even when there is no source version; null says so explicitly.
  if (!scene.contains("composable_version_id") ||
      !(scene["composable_version_id"].is_null() || scene["composable_version_id"].is_number_integer())) {
    return "composable_version_id must be an integer or null";
  }
  return std::nullopt;
}

}  // namespace
}  // namespace commands_service

// Looks at the path alone, not at the HTTP method.
bool ComposableService::handlesVersionCommand(const QString& path) {
  return commands_service::commandOf(path).has_value() ||
         path == commands_service::kVersionsPrefix + QStringLiteral("create");
}

// Any path that is not a retry or cancel is treated as a create, so callers should ask
// handlesVersionCommand first.
HttpResponse ComposableService::handleVersionCommand(const HttpRequest& request, const AuthUser& user) {
  const bool owner = user.localId == core_.state.accountFirebaseUid;
  const std::string correlationId = request.queryItem(QStringLiteral("correlation_id")).toStdString();
  const std::string now = core_.isoNow();

  if (const auto command = commands_service::commandOf(request.path)) {
    // A caller who is not the owner gets no record, and so the same answer as for an id that does
    // not exist.
    Json* version = owner ? recordById(core_.state.composableVersions, command->first) : nullptr;
    if (!version) return backendErrorResponse(404, "Composable version not found", error_code::kVersionNotFound);
    Json diff;
    if (command->second == QLatin1String("retry")) {
      // Only a running build refuses a retry; a version in any other status goes back to the first
      // stage.
      if ((*version)["status"].value("status_type", "") == "BuildingComposableVersionStatus") {
        return backendErrorResponse(409, "Composable version is already building", error_code::kNotRetryable);
      }
      diff = Json{{"status", {{"status_type", "BuildingComposableVersionStatus"}, {"stage", kQueuedForBuildingStage}}},
                  {"updated_at", now}};
    } else {
      // This status has no stage and is not the building one, so VersionBuilds::advance returns
      // null for the version from now on and its timer chain ends.
      diff = Json{{"status", {{"status_type", "CancelledComposableVersionStatus"}}}, {"updated_at", now}};
    }
    // Top-level keys are replaced whole: a status is never a mix of two.
    for (const auto& [key, value] : diff.items()) (*version)[key] = value;
    // Copied before the callbacks run, so the response shows the result of this command even if
    // they change the record further.
    const Json answer = *version;
    if (push_) {
      push_("composable-version-delta-update",
            Json{{"correlation_id", correlationId}, {"composable_version_id", command->first}, {"result_diff", diff}});
    }
    // Comes after the push, so the queued status goes out ahead of any event from the build
    // itself.
    if (command->second == QLatin1String("retry") && buildStarted_) buildStarted_(command->first);
    return HttpResponse::json(200, answer);
  }

  // create: a Blender scene version made from a standard one.
  const Json body = Json::parse(request.body.toStdString(), nullptr, false);
  // Tested before checkCreateBody, which accepts only Blender scenes and would refuse an asset
  // version.
  if (isAssetVersionCreate(body)) {
    qint64 createdId = 0;
    HttpResponse answer = createAssetVersion(core_, body, owner, &createdId);
    // The id stays 0 unless createAssetVersion sets it, and then there is no build to start.
    if (createdId && buildStarted_) buildStarted_(createdId);
    return answer;
  }
  if (auto problem = commands_service::checkCreateBody(body))
    return backendErrorResponse(422, *problem, error_code::kBadVersionBody);
  const qint64 composableId = body["composable_id"].get<qint64>();
  Json* composable = owner ? recordById(core_.state.composables, composableId) : nullptr;
  if (!composable) return backendErrorResponse(404, "Composable not found", error_code::kComposableNotFound);
  const qint64 newId = nextRecordId(core_.state.composableVersions);
  const Json& fromId = body["composable_type_in"]["scene_type"]["composable_version_id"];
  // A source id that matches no version is not an error: the new version then starts from an empty
  // object, as it does for null.
  const Json* from = fromId.is_null() ? nullptr : recordById(core_.state.composableVersions, fromId.get<qint64>());
  // A full copy, so fields not overwritten below, such as builder_version, carry over from the
  // source and the source itself stays unchanged.
  Json created = from ? *from : Json::object();
  created["id"] = newId;
  created["uid"] = "cv_" + std::to_string(newId);
  created["name"] = body["name"];
  // Computed before the new version joins the list, so it is not counted among the existing ones.
  created["content_version"] = nextContentVersion(core_.state.composableVersions, composableId);
  created["status"] = {{"status_type", "BuildingComposableVersionStatus"}, {"stage", kQueuedForBuildingStage}};
  created["created_at"] = now;
  created["updated_at"] = now;
  created["composable_id"] = composableId;
  created["updated_from"] = body["platform_type"];
  // Replaces the copied type whole, so nothing of the standard scene's type remains.
  // VersionBuilds::finish recognises the Blender key set here and fills in blend_scene_status.
  created["composable_type"] = {{"composable_type_key", "SceneComposableType"},
                                {"scene_type",
                                 {{"scene_type_key", "BlenderComposableSceneType"},
                                  {"blend_scene_status", {{"status_type", "GeneratingBlendSceneStatus"}}},
                                  {"proxy_status", {{"status_type", "GeneratingVariantsProxyStatus"}}},
                                  {"from_composable_version_id", fromId}}}};
  // Needed when there was no source, or when the source lacked these fields.
  if (!created.contains("builder_version")) created["builder_version"] = "1.0.0";
  if (!created.contains("owner")) created["owner"] = (*composable).value("owner", Json::object());
  core_.state.composableVersions.push_back(created);
  // Only the updating id is set; the current one stays until the build ends. If the current
  // version is 3902 and the new one 3903, the composable shows 3902 until VersionBuilds::finish
  // finds 3903 here and makes it current.
  const Json diff{{"updating_composable_version_id", newId}, {"updated_at", now}};
  for (const auto& [key, value] : diff.items()) (*composable)[key] = value;
  if (push_) {
    push_("composable-delta-update",
          Json{{"correlation_id", correlationId}, {"composable_id", composableId}, {"result_diff", diff}});
  }
  // Last, because the build looks the version up in the state and the composable must already
  // point to it.
  if (buildStarted_) buildStarted_(newId);
  return HttpResponse::json(200, created);
}

// Declares the object types and unions for the two splat mutations. Each status that
// answerSplatMutation can put in __typename has to be a member of the SplatStatus union.
void addSplatSchema(GqlSchema& schema) {
  const GqlFieldType str{"String"};
  schema.addObject("Mutation", {{"generateSplat", {"Splat"}}, {"regenerateSplat", {"Splat"}}});
  schema.addObject("Splat", {{"uid", str}, {"status", {"SplatStatus"}}, {"artifacts", {"SplatArtifact", true}}});
  // These statuses carry nothing but a message. The finished and failed ones have fields of their
  // own and are declared separately.
  const std::vector<std::string> plain = {"QueuedSplatStatus",
                                          "ReprocessQueuedSplatStatus",
                                          "RenderingSplatStatus",
                                          "QueuedForTrainingDataPreparationSplatStatus",
                                          "PreparingTrainingDataSplatStatus",
                                          "QueuedForSplatGenerationSplatStatus",
                                          "GeneratingSplatStatus",
                                          "CancelledSplatStatus"};
  for (const std::string& name : plain) schema.addObject(name, {{"message", str}});
  schema.addObject("DefaultSplatStatus", {{"message", str}, {"scene_extras", {"SplatSceneExtras"}}});
  schema.addObject("SplatSceneExtras", {{"camera_start", {"SplatCameraStart"}}});
  schema.addObject("SplatCameraStart", {{"position", {"Float", true}}, {"rotation", {"Float", true}}});
  schema.addObject("FailedSplatStatus", {{"message", str}, {"error", str}, {"stack_trace", str}});
  // The union is built from the same list, eight names plus the two special ones, so a status
  // added to `plain` gets both its type and its membership.
  std::vector<std::string> members = plain;
  members.push_back("DefaultSplatStatus");
  members.push_back("FailedSplatStatus");
  schema.addUnion("SplatStatus", members);
  const std::vector<std::string> artifactTypes = {"GaussianSplatSplatArtifactType", "ShadowPlaneSplatArtifactType",
                                                  "TrainingDataZstSplatArtifactType",
                                                  "CheckpointResultZstSplatArtifactType"};
  for (const std::string& name : artifactTypes) schema.addObject(name, {{"message", str}});
  schema.addUnion("SplatArtifactType", artifactTypes);
  schema.addObject("SplatArtifact", {{"artifact_type", {"SplatArtifactType"}},
                                     {"download_url", str},
                                     {"download_expire", str},
                                     {"checksum", str},
                                     {"created_at", str}});
}

// Built on first use and kept for the life of the program, so the returned reference stays valid.
// A type without "!" may be left out: answerSplatMutation reads a missing rerender as false.
const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& splatInputTypes() {
  static const std::map<std::string, std::vector<std::pair<std::string, std::string>>> types = {
      {"GenerateSplatInput", {{"composable_uid", "String!"}}},
      {"RegenerateSplatInput", {{"composable_uid", "String!"}, {"rerender", "Boolean"}}},
  };
  return types;
}

// Keys are "Type.field" and must match the Mutation fields of addSplatSchema; the argument types
// must be named in splatInputTypes.
const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& splatArguments() {
  static const std::map<std::string, std::vector<std::pair<std::string, std::string>>> args = {
      {"Mutation.generateSplat", {{"generate_splat_in", "GenerateSplatInput!"}}},
      {"Mutation.regenerateSplat", {{"regenerate_splat_in", "RegenerateSplatInput!"}}},
  };
  return args;
}

// Fills either the splat or the error body, never both. The splat is built for the answer only and
// is not stored in `state`.
SplatAnswer answerSplatMutation(CloudState& state, const Json& input, const std::string& callerUid, bool regenerate) {
  const std::string uid = input.value("composable_uid", "");
  const bool owner = callerUid == state.accountFirebaseUid;
  // The uid is looked up among the versions, although the input calls it composable_uid.
  const Json* version = recordByUid(state.composableVersions, uid);
  if (!owner || !version) {
    return {std::nullopt, backendErrorBody("Composable version not found", error_code::kVersionNotFound)};
  }
  // A regenerate with rerender starts at rendering, one without it at the reprocess queue, and a
  // plain generate at the ordinary queue, where rerender is ignored.
  const std::string status = regenerate && input.value("rerender", false) ? "RenderingSplatStatus"
                             : regenerate                                 ? "ReprocessQueuedSplatStatus"
                                                                          : "QueuedSplatStatus";
  // Each call makes a fresh uid, so repeating a request gives a different splat. The artifacts
  // start out empty.
  Json splat{{"__typename", "Splat"},
             {"uid", "splat_" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
             {"status", {{"__typename", status}, {"message", nullptr}}},
             {"artifacts", Json::array()}};
  return {splat, {}};
}

}  // namespace vorlane::fake_cloud
