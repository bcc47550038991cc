/*
 * Replaces an asset's source in two halves: srcDoneDrop() uploads the dropped file into a slot,
 * and updateComposable() then requests a new version built from that slot. Both launch a coroutine
 * and return; the coroutine reports by publishing states. It carries a turn guard which newTurn()
 * makes stale, so work started before a reset no longer changes the state. A failed upload goes
 * back to srcFileLoaded with the error, a failed update to updateFailed, from which
 * updateComposable() may be called again.
 */
#include "app/state/asset_upload/asset_upload_controller.h"

#include <QFileInfo>

#include <exception>
#include <stdexcept>
#include <utility>

#include "app/rest/api_exception.h"
#include "app/state/await_async.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/utils/async.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace asset_upload {
namespace {

Logger& sourceLog() { return Logger::get("asset_upload_controller"); }

[[noreturn]] void unhandled(const AssetUploadState& s) { throw std::runtime_error("unhandled " + s.toString()); }

QCoro::Task<> uploadSource(AssetUploadController* self, state::WorkGuard turn, SlotUploader* uploader, std::string path,
                           AssetUploadFileType type) {
  // The progress callback holds a copy of this, so a late report from an ended turn is dropped
  // before it reaches the holder.
  const auto publish = [self, turn](AssetUploadState s) {
    if (!turn.stale()) self->publish(std::move(s));
  };
  publish(asset_upload_state::Uploading{path, 0.0, type});
  SlotUploadRequest request{QString::fromStdString(path), type.kind().fileClass};
  request.reports.onProgress = [publish, path, type](double p) {
    publish(asset_upload_state::Uploading{path, p, type});
  };
  try {
    const UploadSlot slot = co_await uploader->upload(std::move(request));
    publish(asset_upload_state::SrcUploadComplete{slot.uid, type, path});
  } catch (const UploadAborted&) {
    // Ends quietly: newTurn() aborts the uploader and its caller then sets the next state, so
    // there is no error to show.
    co_return;
  } catch (const UploadStatusError& e) {
    const std::string text = "Failed to upload src file (" + std::to_string(e.statusCode) + ")";
    // Tested here although publish tests it again, because self->now() is evaluated for the
    // argument before publish runs.
    if (!turn.stale()) {
      publish(asset_upload_state::SrcFileLoaded{path, type, AssetUploadError::srcUploadFailure(text, self->now())});
    }
    // The state gets only the short text, for status 413 "Failed to upload src file (413)"; the
    // server's answer goes into the exception alone.
    throw std::runtime_error(text + " " + AssetUploadController::readResponseAsString(e.body));
  } catch (const std::exception& e) {
    // The slot refused, or no answer at all (unreadable file, refused, timed out): the file stays
    // chosen with the reason instead of an upload that never ends.
    if (!turn.stale()) {
      publish(asset_upload_state::SrcFileLoaded{path, type, AssetUploadError::srcUploadFailure(e.what(), self->now())});
    }
    throw;
  }
}

QCoro::Task<> createAssetSourceVersion(AssetUploadController* self, state::WorkGuard turn, state::Container* container,
                                       std::int64_t composableId, ComposableVersion old, std::string path,
                                       AssetUploadFileType type, std::string slotUid) {
  const auto publish = [self, turn](AssetUploadState s) {
    if (!turn.stale()) self->publish(std::move(s));
  };
  publish(asset_upload_state::Updating{slotUid, type, path, old});
  try {
    // Built inside the try, so that an exception here also ends in updateFailed.
    const Json body = assetSourceVersionBody(composableId, old.id, type, slotUid);
    const std::shared_ptr<ComposableApiClient> client = container->read(composableApiClientProvider);
    const ComposableVersion created = co_await client->createComposableVersionV2(body);
    std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(*container, cacheDatabaseProvider);
    // Goes through the container and not through self, so a version created after the turn ended
    // is still cached; only the publishing stops.
    ComposableVersionStateController::writeToCache(created, *db, created.updatedAt, nullptr,
                                                   container->read(clockProvider)->now());
    // Comes after the cache write, so whoever reacts to updated can already read the new version
    // there.
    publish(asset_upload_state::Updated{slotUid, type, path, old});
  } catch (const std::exception& e) {
    // An ApiException gives its own text; for other exceptions what() has to do.
    const auto* api = dynamic_cast<const ApiException*>(&e);
    const std::string text = api ? api->toString() : std::string(e.what());
    sourceLog().shout(redactForLog("e: " + text));
    sourceLog().severe(redactForLog(text));
    if (!turn.stale()) {
      publish(asset_upload_state::UpdateFailed{slotUid, type, path, old, AssetUpdateError::unknown(text, self->now())});
    }
    throw;
  }
}

}  // namespace
}  // namespace asset_upload

const state::NotifierProvider<AssetUploadController> assetUploadProvider("assetUploadProvider",
                                                                         state::Lifetime::KeepAlive);

Instant AssetUploadController::now() { return ref().read(clockProvider)->now(); }

SlotUploader& AssetUploadController::uploader() {
  // Made on first use and then kept for later turns, which is why newTurn() has to abort it.
  if (!uploader_) uploader_ = std::make_unique<SlotUploader>(ref().container(), "asset_upload_controller");
  return *uploader_;
}

void AssetUploadController::newTurn() {
  // Without an uploader no upload was ever started, so only the guard needs replacing.
  if (uploader_) uploader_->abort();
  turnGuard_ = beginTurn(turns_);
}

void AssetUploadController::initiateForSrcUpdate() {
  newTurn();
  setState(asset_upload_state::WaitingForSrcFile{});
}

void AssetUploadController::resetAssetUpload() {
  newTurn();
  setState(asset_upload_state::Uninitialized{});
}

void AssetUploadController::srcDoneDrop(const std::string& path) {
  asset_upload::sourceLog().info(redactForLog("srcDoneDrop: " + path));
  // Also refuses a second drop while the first file is uploading, as the state has moved on by
  // then.
  if (!state().is<asset_upload_state::WaitingForSrcFile>()) asset_upload::unhandled(state());
  const std::optional<AssetUploadFileType> type = AssetUploadFileType::fromFileName(path);
  if (!type) {
    asset_upload::sourceLog().severe(
        redactForLog("invalid file " + QFileInfo(QString::fromStdString(path)).fileName().toStdString()));
    // The state stays waiting, so another file can be dropped without a new call to
    // initiateForSrcUpdate().
    setState(asset_upload_state::WaitingForSrcFile{AssetUploadError::invalidSrcFile(now())});
    return;
  }
  // The guard starts on an empty weak pointer and is stale until a turn begins; a live one is
  // kept.
  if (turnGuard_.stale()) turnGuard_ = beginTurn(turns_);
  // Set before the launch: the coroutine runs at once up to its first suspension and publishes
  // uploading, which this would otherwise overwrite.
  setState(asset_upload_state::SrcFileLoaded{path, *type, std::nullopt});
  launch(asset_upload::uploadSource(this, turnGuard_, &uploader(), path, *type), "asset source upload");
}

void AssetUploadController::updateComposable(std::int64_t composableId, ComposableVersion oldVersion) {
  // Copies, because the coroutine's first publish replaces the state that `done` and `failed`
  // point into.
  std::string slotUid, path;
  std::optional<AssetUploadFileType> type;
  if (const auto* done = state().as<asset_upload_state::SrcUploadComplete>()) {
    slotUid = done->srcUploadSlotUid;
    path = done->srcFilePath;
    type = done->srcFileType;
  } else if (const auto* failed = state().as<asset_upload_state::UpdateFailed>()) {
    slotUid = failed->srcUploadSlotUid;
    path = failed->srcFilePath;
    type = failed->srcFileType;
  } else {
    asset_upload::unhandled(state());
  }
  if (turnGuard_.stale()) turnGuard_ = beginTurn(turns_);
  // `type` is set on both paths that get here, since unhandled() does not return.
  launch(asset_upload::createAssetSourceVersion(this, turnGuard_, &ref().container(), composableId,
                                                std::move(oldVersion), path, *type, slotUid),
         "asset source version");
}

Json assetSourceVersionBody(std::int64_t composableId, std::int64_t fromVersionId, const AssetUploadFileType& type,
                            const std::string& slotUid) {
  const AssetSourceKind& kind = type.kind();
  Json assetType = Json::object();
  assetType["from_composable_version_id"] = fromVersionId;
  assetType["asset_type_key"] = kind.assetTypeKey;
  for (const char* field : {"blend_src_upload_slot_uid", "gltf_src_upload_slot_uid", "usdz_src_upload_slot_uid",
                            "blend_zip_upload_slot_uid"}) {
    // Compared as string_view to match the characters and not the pointers. All four fields are
    // sent: if the kind names gltf_src_upload_slot_uid, that one holds the uid and the other three
    // are null.
    assetType[field] = std::string_view(field) == kind.slotField ? Json(slotUid) : Json(nullptr);
  }
  Json typeIn = Json::object();
  typeIn["composable_type_key"] = "AssetComposableType";
  typeIn["asset_type"] = std::move(assetType);
  Json body = Json::object();
  body["name"] = "Asset Update";
  body["composable_id"] = composableId;
  body["composable_type_in"] = std::move(typeIn);
  return body;
}

}  // namespace vorlane
