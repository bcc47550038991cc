// The update of a Blender scene version by a delta saved in Blender: the delta must have been
// uploaded through a slot of class "scene_blend_delta" whose file matches the slot's MD5, and the
// update must name the content version it was made against. The delta joins the version's list,
// the final checksum and the content version move on, and the record goes out on the event stream.
#include <QCryptographicHash>
#include <QRegularExpression>

#include "tools/fake_cloud/backend_errors.h"
#include "tools/fake_cloud/composable_service.h"
#include "tools/fake_cloud/storage_service.h"

namespace vorlane::fake_cloud {

namespace blend_update {
namespace {

// In seconds for the signed address; the expiry time below multiplies it by 1000 to add it to a
// millisecond clock.
constexpr qint64 kUrlSeconds = 3600;

// Compiled once and shared by handlesBlendUpdate, which tests a path, and handleBlendUpdate, which
// reads the id from the first capture.
const QRegularExpression& updatePath() {
  static const QRegularExpression pattern(QStringLiteral("^/composable-api/v2/composable-versions/(\\d+)/update$"));
  return pattern;
}

// The body's shape, key by key; the problem, or nothing.
std::optional<std::string> bodyProblem(const Json& body) {
  if (!body.is_object()) return "body is not an object";
  for (const char* key : {"name", "platform_type"}) {
    if (!body.contains(key) || !body[key].is_string()) return std::string(key) + " must be a text";
  }
  if (!body.contains("auto_generate_proxy") || !body["auto_generate_proxy"].is_boolean())
    return "auto_generate_proxy must be a flag";
  // A missing key yields null here, which fails the is_object test instead of throwing. The same
  // pattern guards the two deeper levels, so the handler can index them directly once this
  // function returns nothing.
  const Json& typeIn = body.value("composable_type_in", Json());
  if (!typeIn.is_object() || typeIn.value("composable_type_key", "") != "SceneComposableType")
    return "only scene versions are updated here";
  // Only a JSON integer passes: 3 is accepted, 3.0 and "3" are not.
  if (!typeIn.contains("previous_content_version") || !typeIn["previous_content_version"].is_number_integer()) {
    return "previous_content_version must be an integer";
  }
  const Json& scene = typeIn.value("scene_type", Json());
  if (!scene.is_object() || scene.value("scene_type_key", "") != "BlenderComposableSceneType")
    return "only Blender scenes are updated here";
  const Json& delta = scene.value("delta_update", Json());
  if (!delta.is_object()) return "delta_update must be an object";
  for (const char* key : {"blend_delta_upload_slot_uid", "blend_final_checksum"}) {
    if (!delta.contains(key) || !delta[key].is_string()) return std::string(key) + " must be a text";
  }
  return std::nullopt;
}

}  // namespace
}  // namespace blend_update

bool ComposableService::handlesBlendUpdate(const QString& path) {
  return blend_update::updatePath().match(path).hasMatch();
}

// The checks run from the version through the body to the slot and its file, and the delta list,
// checksum and content version are written only after the last one has passed.
HttpResponse ComposableService::handleBlendUpdate(const HttpRequest& request, const AuthUser& user) {
  const qint64 id = blend_update::updatePath().match(request.path).captured(1).toLongLong();
  const bool owner = user.localId == core_.state.accountFirebaseUid;
  // A caller other than the seeded account gets the same 404 as for an unknown id.
  Json* version = owner ? recordById(core_.state.composableVersions, id) : nullptr;
  if (!version) return backendErrorResponse(404, "Composable version not found", error_code::kVersionNotFound);

  const Json body = Json::parse(request.body.toStdString(), nullptr, false);
  if (auto problem = blend_update::bodyProblem(body))
    return backendErrorResponse(422, *problem, error_code::kBadBlendBody);
  const Json& typeIn = body["composable_type_in"];
  const Json& delta = typeIn["scene_type"]["delta_update"];

  // A reference into the stored record, as is `status` below, so the writes at the end change the
  // version itself.
  Json& sceneType = (*version)["composable_type"]["scene_type"];
  if (!sceneType.is_object() || sceneType.value("scene_type_key", "") != "BlenderComposableSceneType") {
    return backendErrorResponse(409, "Composable version is not a Blender scene", error_code::kNotBlender);
  }
  Json& status = sceneType["blend_scene_status"];
  // A status that is no object counts as an empty type and is refused as not ready.
  const std::string statusType = status.is_object() ? status.value("status_type", "") : "";
  if (statusType != "ReadyBlendSceneStatus" && statusType != "TestingBlendSceneStatus") {
    return backendErrorResponse(409, "Blender scene is not ready for updates", error_code::kNotBlender);
  }
  // Keeps two edits of one base from both landing: with the version at 4, the first update naming
  // 4 moves it to 5, and a second one naming 4 gets 409. A record without the field counts as 0.
  if (typeIn["previous_content_version"].get<qint64>() != (*version).value("content_version", qint64(0))) {
    return backendErrorResponse(409, "Composable version content has moved on", error_code::kBlendContentMoved);
  }

  const auto slot = core_.state.uploadSlots.find(delta["blend_delta_upload_slot_uid"].get<std::string>());
  if (slot == core_.state.uploadSlots.end())
    return backendErrorResponse(422, "Upload slot not found", error_code::kBadBlendSlot);
  if (slot->second.fileClass != "scene_blend_delta") {
    return backendErrorResponse(422, "Upload slot is not of class scene_blend_delta", error_code::kBadBlendSlot);
  }
  // The slot leads to the file through its storage key; both the slot's consumed size and the
  // stored file must be present.
  const auto file = core_.state.files.find(slot->second.key);
  if (!slot->second.consumedSize || file == core_.state.files.end()) {
    return backendErrorResponse(422, "Upload slot has no file", error_code::kBadBlendSlot);
  }
  // The slot holds its checksum as base64 text of the raw digest, so the hash is brought to that
  // form before comparing; a hex digest would never match.
  const std::string md5 =
      QCryptographicHash::hash(file->second.bytes, QCryptographicHash::Md5).toBase64().toStdString();
  if (md5 != slot->second.checksum)
    return backendErrorResponse(422, "Uploaded file does not match its slot", error_code::kBadBlendSlot);

  const std::string now = core_.isoNow();
  Json entry = Json::object();
  entry["delta_checksum"] = slot->second.checksum;
  entry["delta_download_url"] = StorageService(core_).signedDownloadUrl(slot->second.key, blend_update::kUrlSeconds);
  // Stored with the entry, so a reader can tell when the address beside it runs out, one hour from
  // now.
  entry["delta_download_expire"] = core_.isoTime(core_.nowMs() + blend_update::kUrlSeconds * 1000);
  // Brings a missing or null list to an empty array, so that the first delta is appended like
  // later ones.
  if (!status["blend_deltas"].is_array()) status["blend_deltas"] = Json::array();
  status["blend_deltas"].push_back(entry);
  // Taken from the request as it stands; the MD5 check above covers the delta file, not this
  // value.
  status["blend_final_checksum"] = delta["blend_final_checksum"];
  (*version)["content_version"] = (*version).value("content_version", qint64(0)) + 1;
  (*version)["name"] = body["name"];
  (*version)["updated_from"] = body["platform_type"];
  (*version)["updated_at"] = now;
  // Copied after the last write, so the event and the response carry the same new state.
  const Json answer = *version;
  // The callback may be unset, in which case the update still succeeds without an event.
  if (push_) {
    push_("composable-version-full-update",
          Json{{"correlation_id", request.queryItem(QStringLiteral("correlation_id")).toStdString()},
               {"composable_version", answer}});
  }
  return HttpResponse::json(200, answer);
}

}  // namespace vorlane::fake_cloud
