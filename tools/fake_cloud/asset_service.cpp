/*
 * Creates assets, adds versions to them and edits versions in the shared cloud state. The two
 * GraphQL mutations give back either data or an error body, while version creation from a plain
 * JSON body gives a whole HTTP response. All three rely on upload slots: a file must have been
 * posted through a slot of the right class before a request can name it. Checks come before
 * writes, so a refused request leaves the state as it was. New versions start queued for building,
 * and nothing here moves them on.
 */
#include "tools/fake_cloud/asset_service.h"

#include <algorithm>

#include "tools/fake_cloud/asset_seed_service.h"
#include "tools/fake_cloud/backend_errors.h"
#include "tools/fake_cloud/version_builds.h"

namespace vorlane::fake_cloud {

namespace asset_service {
namespace {

// Ties an asset type key to the input field that carries its source file and to the file class
// that slot must have.
struct SourceSlot {
  const char* typeKey;
  const char* slotKey;
  const char* fileClass;
};
// One row for each kind of source. The checks loop over this table, so a new kind needs a row
// here, its slot field in ComposableAssetTypeInput and its key in the ComposableAssetTypeInKey
// values.
const SourceSlot kSourceSlots[] = {
    {"BlenderComposableAssetTypeIn", "blend_src_upload_slot_uid", "asset_blend"},
    {"GltfComposableAssetTypeIn", "gltf_src_upload_slot_uid", "asset_glb"},
    {"UsdzComposableAssetTypeIn", "usdz_src_upload_slot_uid", "asset_usdz"},
    {"BlendZipComposableAssetTypeIn", "blend_zip_upload_slot_uid", "asset_blend_zip"},
};

// The slot named by `uid`, when its file of `fileClass` has been posted; else the problem.
std::optional<std::string> checkSlot(const CloudState& state, const Json& uid, const std::string& fileClass) {
  // The result is a problem text, so no value means the slot is good. A null or absent uid ends
  // here.
  if (!uid.is_string()) return "upload slot uid missing";
  const auto it = state.uploadSlots.find(uid.get<std::string>());
  if (it == state.uploadSlots.end()) return "Upload slot not found";
  // The class is compared before the file is looked for, so a wrong slot is reported as wrong even
  // when it is still empty.
  if (it->second.fileClass != fileClass)
    return "Upload slot has file class " + it->second.fileClass + ", not " + fileClass;
  // A slot that was handed out but has not received its file yet.
  if (!it->second.consumedSize) return "Upload slot has no file";
  return std::nullopt;
}

// The kind's slot holds the source; every other source slot is absent or null.
std::optional<std::string> checkSources(const CloudState& state, const Json& assetType, const SourceSlot** kind) {
  const std::string typeKey = assetType.value("asset_type_key", "");
  const auto* found = std::find_if(std::begin(kSourceSlots), std::end(kSourceSlots),
                                   [&](const SourceSlot& s) { return typeKey == s.typeKey; });
  if (found == std::end(kSourceSlots)) return "unknown asset_type_key " + typeKey;
  for (const SourceSlot& s : kSourceSlots) {
    // Compared by address, which works because found points into this same table.
    if (&s == found) continue;
    // Null counts as absent. A GltfComposableAssetTypeIn that also fills blend_src_upload_slot_uid
    // is refused with that slot's name in the message.
    if (assetType.contains(s.slotKey) && !assetType[s.slotKey].is_null()) {
      return std::string(s.slotKey) + " must be null for " + typeKey;
    }
  }
  // The caller's pointer is set only after this passes, so on a problem it keeps its old value.
  if (auto problem = checkSlot(state, assetType.value(found->slotKey, Json()), found->fileClass)) return problem;
  *kind = found;
  return std::nullopt;
}

// One day, 86400 seconds, used both for signing the address and for the expiry shown with it.
constexpr qint64 kThumbnailSeconds = 24 * 3600;

// The asset type shows the thumbnail posted through the slot `uid` (checked before).
void showThumbnail(const CloudCore& core, Json& assetType, const Json& uid, const SignFile& sign) {
  // at() throws for an unknown uid, which is why callers run checkSlot first.
  const UploadSlotEntry& slot = core.state.uploadSlots.at(uid.get<std::string>());
  assetType["thumbnail_checksum"] = slot.checksum;
  assetType["thumbnail_download_url"] = sign(slot.key, kThumbnailSeconds);
  // The clock counts milliseconds, so the lifetime is multiplied by 1000 before it is added.
  assetType["thumbnail_download_expire"] = core.isoTime(core.nowMs() + kThumbnailSeconds * 1000);
}

}  // namespace
}  // namespace asset_service

// Both result types offer just the uid, which is what the answers below carry beside __typename. A
// further selectable field needs an entry here and a value in the answer.
void addAssetSchema(GqlSchema& schema) {
  const GqlFieldType str{"String"};
  schema.addObject("Mutation",
                   {{"createComposable", {"Composable"}}, {"updateComposableVersion", {"ComposableVersion"}}});
  schema.addObject("Composable", {{"uid", str}});
  schema.addObject("ComposableVersion", {{"uid", str}});
}

// Types are written in GraphQL notation, where "!" marks a value that may be neither absent nor
// null. Creating takes source slots, while updating takes previous_content_version instead and so
// cannot swap the source. The table is built on the first call and lives until the program ends,
// so the returned reference stays valid.
const std::map<std::string, AssetFieldList>& assetInputTypes() {
  static const std::map<std::string, AssetFieldList> types = {
      {"ComposableInput",
       {{"uid", "String"},
        {"name", "String!"},
        {"composable_type_in", "ComposableTypeInput!"},
        {"ar_sky_uid", "String"},
        {"draft", "Boolean"},
        {"platform_type", "PlatformType"}}},
      {"ComposableTypeInput",
       {{"composable_type_key", "ComposableTypeKey!"}, {"asset_type", "ComposableAssetTypeInput"}}},
      {"ComposableAssetTypeInput",
       {{"asset_type_key", "ComposableAssetTypeInKey!"},
        {"thumbnail_upload_slot_uid", "String"},
        {"banner_upload_slot_uid", "String"},
        {"gltf_src_upload_slot_uid", "String"},
        {"usdz_src_upload_slot_uid", "String"},
        {"blend_src_upload_slot_uid", "String"},
        {"blend_zip_upload_slot_uid", "String"},
        {"from_composable_version_uid", "String"},
        {"from_composable_version_content_version", "Int"},
        {"description", "String"},
        {"background_hex", "String"}}},
      {"ComposableVersionUpdateInput",
       {{"name", "String"},
        {"composable_type_in", "ComposableTypeUpdateInput"},
        {"ar_sky_uid", "String"},
        {"platform_type", "PlatformType"}}},
      {"ComposableTypeUpdateInput",
       {{"composable_type_key", "ComposableTypeKey!"},
        {"previous_content_version", "Int!"},
        {"thumbnail_upload_slot_uid", "String"},
        {"banner_upload_slot_uid", "String"},
        {"description", "String"},
        {"background_hex", "String"}}},
  };
  return types;
}

// Keys are the parent type and the field joined by a dot; the input types named here are described
// in assetInputTypes().
const std::map<std::string, AssetFieldList>& assetArguments() {
  static const std::map<std::string, AssetFieldList> args = {
      {"Mutation.createComposable", {{"composable_in", "ComposableInput!"}}},
      {"Mutation.updateComposableVersion",
       {{"uid", "ID!"}, {"composable_version_in", "ComposableVersionUpdateInput!"}}},
  };
  return args;
}

// The ComposableAssetTypeInKey values are the same four that kSourceSlots knows. A key listed only
// here would end in the "unknown asset_type_key" error.
const std::map<std::string, std::vector<std::string>>& assetEnumTypes() {
  static const std::map<std::string, std::vector<std::string>> enums = {
      {"ComposableAssetTypeInKey",
       {"GltfComposableAssetTypeIn", "UsdzComposableAssetTypeIn", "BlenderComposableAssetTypeIn",
        "BlendZipComposableAssetTypeIn"}},
      {"PlatformType",
       {"MobileAppPlatformType", "DesktopAppPlatformType", "BackendPlatformType", "BlenderPlatformType"}},
  };
  return enums;
}

// Checks the caller, the asset type, the source slot and the optional thumbnail slot, in that
// order, and only then makes the records. The first problem found is the one reported.
AssetAnswer answerCreateComposable(CloudCore& core, const Json& args, const std::string& callerUid,
                                   const SignFile& sign) {
  if (callerUid != core.state.accountFirebaseUid)
    return {std::nullopt, backendErrorBody("Not allowed to create assets", error_code::kNotAllowed)};
  const Json& in = args["composable_in"];
  const Json& typeIn = in["composable_type_in"];
  if (typeIn.value("composable_type_key", "") != "AssetComposableType" ||
      !typeIn.value("asset_type", Json()).is_object()) {
    return {std::nullopt, backendErrorBody("only assets are created here", error_code::kBadAssetInput)};
  }
  const Json& assetType = typeIn["asset_type"];
  const asset_service::SourceSlot* kind = nullptr;
  if (auto problem = asset_service::checkSources(core.state, assetType, &kind))
    return {std::nullopt, backendErrorBody(*problem, error_code::kBadAssetSlot)};
  // Absent and null both mean no thumbnail, so only a given uid is checked.
  const Json thumbnailSlot = assetType.value("thumbnail_upload_slot_uid", Json());
  if (!thumbnailSlot.is_null()) {
    if (auto problem = asset_service::checkSlot(core.state, thumbnailSlot, "asset_thumbnail")) {
      return {std::nullopt, backendErrorBody(*problem, error_code::kBadAssetSlot)};
    }
  }
  // Both ids are taken from the present lists and stay free until the records are pushed at the
  // end, so nothing may be added to either list in between. An id of 412 gives the uid "c_412".
  const qint64 id = nextRecordId(core.state.composables);
  const std::string now = core.isoNow();
  const std::string uid = "c_" + std::to_string(id);
  const qint64 versionId = nextRecordId(core.state.composableVersions);
  // Made as a seeded asset is, its first version queued for building, and listed first in the
  // account's feed.
  TemplateAsset made = assetFromTemplate(
      core.state, {id, uid, versionId, "cv_" + std::to_string(versionId), in["name"].get<std::string>(), now});
  made.composable["asset_type_in"] = assetType;
  // Starts the count that later updates are compared with, whatever number the template had.
  made.version["content_version"] = 1;
  made.version["status"] = {{"status_type", "BuildingComposableVersionStatus"}, {"stage", kQueuedForBuildingStage}};
  // A version that is still to be built has no splat. It is erased before the reference below is
  // taken, because erasing can move the other members.
  made.version.erase("splat");
  Json& asset = made.version["composable_type"]["asset_type"];
  // An absent description or background becomes null, so the template's own values do not show
  // through.
  asset["description"] = assetType.value("description", Json());
  asset["background_hex"] = assetType.value("background_hex", Json());
  // Drops the template's picture first; without a thumbnail slot the new asset shows none.
  asset["thumbnail_download_url"] = nullptr;
  if (!thumbnailSlot.is_null()) asset_service::showThumbnail(core, asset, thumbnailSlot, sign);
  asset["animation_labels"] = Json::array();
  if (asset.contains("blend_gen_status")) asset["blend_gen_status"]["audio_exists"] = false;
  // The item copies the thumbnail and background, so it comes after those are set and before the
  // records are moved away below.
  core.state.composableFeed.insert(core.state.composableFeed.begin(), assetFeedItem(made.composable, made.version));
  core.state.composables.push_back(std::move(made.composable));
  core.state.composableVersions.push_back(std::move(made.version));
  return {Json{{"__typename", "Composable"}, {"uid", uid}}, {}};
}

// Edits a version in place. The pointer into the version list stays valid because nothing is added
// to that list during the call.
AssetAnswer answerUpdateComposableVersion(CloudCore& core, const Json& args, const std::string& callerUid,
                                          const SignFile& sign) {
  // An ID may arrive as a number; 3301 then becomes the text "3301".
  const std::string uid = args["uid"].is_string() ? args["uid"].get<std::string>() : args["uid"].dump();
  Json* version = recordByUid(core.state.composableVersions, uid);
  // A foreign caller gets the same answer as for an unknown uid, so the reply does not tell
  // whether the version exists.
  if (callerUid != core.state.accountFirebaseUid || !version) {
    return {std::nullopt, backendErrorBody("Composable version not found", error_code::kVersionNotFound)};
  }
  const Json typeIn = args["composable_version_in"].value("composable_type_in", Json());
  if (!typeIn.is_object() || typeIn.value("composable_type_key", "") != "AssetComposableType") {
    return {std::nullopt, backendErrorBody("only assets are updated here", error_code::kBadAssetInput)};
  }
  // Guards against overwriting somebody else's edit. If the version is at 4, a request that was
  // based on 3 is refused; one based on 4 goes through and leaves it at 5, so sending it again is
  // refused too.
  if (typeIn["previous_content_version"] != (*version)["content_version"]) {
    return {std::nullopt, backendErrorBody("The version changed meanwhile", error_code::kAssetContentMoved)};
  }
  Json& assetType = (*version)["composable_type"]["asset_type"];
  // An absent key keeps the present thumbnail. Unlike in creation, an explicit null is refused, as
  // checkSlot wants a text.
  if (typeIn.contains("thumbnail_upload_slot_uid")) {
    if (auto problem = asset_service::checkSlot(core.state, typeIn["thumbnail_upload_slot_uid"], "asset_thumbnail")) {
      return {std::nullopt, backendErrorBody(*problem, error_code::kBadAssetSlot)};
    }
    asset_service::showThumbnail(core, assetType, typeIn["thumbnail_upload_slot_uid"], sign);
  }
  // For these two fields a null is stored and so clears the value, while an absent key keeps it.
  if (typeIn.contains("background_hex")) assetType["background_hex"] = typeIn["background_hex"];
  if (typeIn.contains("description")) assetType["description"] = typeIn["description"];
  (*version)["content_version"] = (*version)["content_version"].get<qint64>() + 1;
  (*version)["updated_at"] = core.isoNow();
  return {Json{{"__typename", "ComposableVersion"}, {"uid", uid}}, {}};
}

// Tells by the type key whether a body is meant for createAssetVersion, which reads
// composable_type_in without checking that it is there. So this has to hold before that one is
// called.
bool isAssetVersionCreate(const Json& body) {
  return body.is_object() &&
         body.value("composable_type_in", Json::object()).value("composable_type_key", "") == "AssetComposableType";
}

// Adds a version to an existing composable by copying an earlier version. Badly formed fields and
// slot problems answer 422, and are looked at before the records, whose absence answers 404.
HttpResponse createAssetVersion(CloudCore& core, const Json& body, bool owner, qint64* createdId) {
  if (!body.contains("name") || !body["name"].is_string())
    return backendErrorResponse(422, "name must be a text", error_code::kBadAssetInput);
  if (!body.contains("composable_id") || !body["composable_id"].is_number_integer()) {
    return backendErrorResponse(422, "composable_id must be an integer", error_code::kBadAssetInput);
  }
  // value() returns a temporary, which the const reference keeps alive until the function ends.
  const Json& assetType = body["composable_type_in"].value("asset_type", Json());
  if (!assetType.is_object())
    return backendErrorResponse(422, "asset_type must be an object", error_code::kBadAssetInput);
  // Every source slot key is sent, the other kinds' as null.
  for (const asset_service::SourceSlot& s : asset_service::kSourceSlots) {
    if (!assetType.contains(s.slotKey))
      return backendErrorResponse(422, std::string(s.slotKey) + " missing", error_code::kBadAssetInput);
  }
  const asset_service::SourceSlot* kind = nullptr;
  if (auto problem = asset_service::checkSources(core.state, assetType, &kind))
    return backendErrorResponse(422, *problem, error_code::kBadAssetSlot);
  const qint64 composableId = body["composable_id"].get<qint64>();
  // For a caller who is not the owner the lookup is skipped, which gives the same 404 as an
  // unknown id.
  Json* composable = owner ? recordById(core.state.composables, composableId) : nullptr;
  if (!composable) return backendErrorResponse(404, "Composable not found", error_code::kComposableNotFound);
  // Here the source version is named by its number and is required; a null, a text or an unknown
  // id all lead to the 404 below.
  const Json& fromId = assetType.value("from_composable_version_id", Json());
  const Json* from =
      fromId.is_number_integer() ? recordById(core.state.composableVersions, fromId.get<qint64>()) : nullptr;
  if (!from) return backendErrorResponse(404, "Composable version not found", error_code::kVersionNotFound);

  const qint64 newId = nextRecordId(core.state.composableVersions);
  const std::string now = core.isoNow();
  // A full copy, so fields not set below, the owner and asset type among them, carry over from the
  // earlier version. It also has to be made before the push, which may move the list's elements
  // and leave the pointer dangling.
  Json created = *from;
  created["id"] = newId;
  created["uid"] = "cv_" + std::to_string(newId);
  created["name"] = body["name"];
  // Ids are counted over all versions, content versions within this composable, and both before
  // the new one joins the list.
  created["content_version"] = nextContentVersion(core.state.composableVersions, composableId);
  created["composable_id"] = composableId;
  created["status"] = {{"status_type", "BuildingComposableVersionStatus"}, {"stage", kQueuedForBuildingStage}};
  created["created_at"] = now;
  created["updated_at"] = now;
  // Stored as a copy because the same record is also the response body.
  core.state.composableVersions.push_back(created);
  // Optional for the caller, and written only on success.
  if (createdId) *createdId = newId;
  return HttpResponse::json(200, created);
}

}  // namespace vorlane::fake_cloud
