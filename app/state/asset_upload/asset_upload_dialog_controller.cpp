/*
 * Holds the new-asset form and runs the background work that feeds it: the source upload, the
 * thumbnail upload and the creation request. Public methods either change the form directly or
 * start a coroutine from the unnamed namespaces, which reports back through publishForm. A
 * coroutine can outlive the controller, so it carries a guard and tests it before touching self
 * after a suspension. Creation reads slot uids out of the finished upload states, so the uploads
 * it needs have to come first.
 */
#include "app/state/asset_upload/asset_upload_dialog_controller.h"

#include <QRegularExpression>
#include <QString>

#include <exception>
#include <optional>
#include <utility>

#include "app/api/graphql/first_answer.h"
#include "app/data_models/common/backend_error_message.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/repositories/repository_providers.h"
#include "app/state/work_guard.h"
#include "app/utils/async.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"
#include "gql/composables/create_composable.h"

namespace vorlane {

namespace asset_upload_dialog {
namespace {

Logger& log() { return Logger::get("asset_upload_dialog_controller"); }

constexpr char kCreateUnknownError[] = "An unknown error occured when creating asset.";

// Writes the uid into the one input field that belongs to the file type; a glb source, for
// example, goes into the gltf field. A new file type needs a branch here as well as one in kind().
void setDialogSourceSlot(gql::GComposableAssetTypeInputBuilder& b, const AssetSrcUploadFileType& type,
                         const std::string& uid) {
  type.match([&](const asset_src_file_type::Blender&) { b.set_blend_src_upload_slot_uid(uid); },
             [&](const asset_src_file_type::Glb&) { b.set_gltf_src_upload_slot_uid(uid); },
             [&](const asset_src_file_type::Usdz&) { b.set_usdz_src_upload_slot_uid(uid); },
             [&](const asset_src_file_type::BlendZip&) { b.set_blend_zip_upload_slot_uid(uid); });
}

// Runs one source upload from slot request to final state. uploadId lets it tell, after an abort,
// whether this very upload was cancelled. Failures that keep the file publish assetSrcLoaded with
// an error; that goes through publishForm and not updateAssetState, so it does not start another
// upload.
QCoro::Task<> uploadSource(AssetUploadDialogController* self, state::WorkGuard alive, std::uint64_t uploadId,
                           SlotUploader* uploader, std::string path, AssetSrcUploadFileType type) {
  // Shared by the two callbacks: onSlot fills it in and onProgress reads it. Until a slot is
  // reported, progress is published with an empty uid.
  auto slotUid = std::make_shared<std::string>();
  SlotUploadRequest request{QString::fromStdString(path), type.kind().fileClass};
  request.reports.onSlot = [slotUid](const UploadSlot& slot) { *slotUid = slot.uid; };
  request.reports.onProgress = [self, alive, slotUid, path, type](double p) {
    if (alive.expired()) return;
    self->publishForm({.assetSrcUploadState = AssetSrcUploadState::assetSrcUploading(*slotUid, path, type, p)});
  };
  try {
    const UploadSlot slot = co_await uploader->upload(std::move(request));
    if (alive.expired()) co_return;
    self->publishForm({.assetSrcUploadState = AssetSrcUploadState::assetSrcUploadComplete(slot.uid, path, type)});
  } catch (const UploadAborted&) {
    // A newer pick or a reset took over and says what the source is; a cancel says why it went.
    if (alive.expired() || !self->cancelled(uploadId)) co_return;
    // The reason is added only to a waiting state that has no error yet; a source picked
    // meanwhile, or an error already stored, is left as it is.
    const auto* waiting = self->state().assetSrcUploadState.as<asset_src_state::WaitingForAssetSrcFile>();
    if (!waiting || waiting->error) co_return;
    self->publishForm({.assetSrcUploadState = AssetSrcUploadState::waitingForAssetSrcFile(
                           AssetSrcUploadError::srcUploadFailure("Upload was cancelled", self->now()))});
  } catch (const SlotRequestError& e) {
    if (alive.expired()) throw;
    self->publishForm({.assetSrcUploadState = AssetSrcUploadState::assetSrcLoaded(
                           path, type, AssetSrcUploadError::srcUploadFailure(e.what(), self->now()))});
    // Rethrown after publishing, so a refused slot also reaches launch, unlike a bad status or a
    // failed transfer.
    throw;
  } catch (const UploadStatusError& e) {
    const std::string text = "Failed to upload src file (" + std::to_string(e.statusCode) + ")";
    log().severe(text);
    if (alive.expired()) co_return;
    self->publishForm({.assetSrcUploadState = AssetSrcUploadState::assetSrcLoaded(
                           path, type, AssetSrcUploadError::srcUploadFailure(text, self->now()))});
  } catch (const SlotTransferError& e) {
    // No answer at all: the file stays chosen, with the reason, so the user can pick again.
    log().severe(redactForLog(e.what()));
    if (alive.expired()) co_return;
    self->publishForm({.assetSrcUploadState = AssetSrcUploadState::assetSrcLoaded(
                           path, type, AssetSrcUploadError::srcUploadFailure(e.what(), self->now()))});
  } catch (const std::exception& e) {
    log().severe(redactForLog(e.what()));
    if (alive.expired()) throw;
    // An unforeseen failure drops the chosen file and goes back to waiting, where a bad status or
    // a failed transfer keeps it loaded.
    self->publishForm({.assetSrcUploadState = AssetSrcUploadState::waitingForAssetSrcFile(
                           AssetSrcUploadError::srcUploadFailure("An Unknown errpr occured", self->now()))});
    throw;
  }
}

// Turns failures derived from std::exception into a fileLoaded state, so the outcome is read from
// the form and not from the task. Success and abort return early; whatever reaches the end has set
// failure.
QCoro::Task<> thumbnail(AssetUploadDialogController* self, state::WorkGuard alive, SlotUploader* uploader,
                        std::string path) {
  SlotUploadRequest request{QString::fromStdString(path), gql::GFileClass::asset_thumbnail};
  request.reports.onProgress = [self, alive, path](double p) {
    if (!alive.expired()) self->publishForm({.thumbnailUploadState = ImageUploadState::uploading(path, p)});
  };
  std::optional<std::string> failure;
  try {
    const UploadSlot slot = co_await uploader->upload(std::move(request));
    log().info("Successfully uploaded thumbnail (204)");
    if (!alive.expired()) self->publishForm({.thumbnailUploadState = ImageUploadState::uploadComplete(path, slot.uid)});
    co_return;
  } catch (const UploadAborted&) {
    // Whoever aborts publishes the state that follows, as resetThumbnail and resetState do;
    // publishing here could overwrite it.
    co_return;
  } catch (const UploadStatusError& e) {
    std::string body;
    // Reading the body may throw as well. Its message then takes the body's place, so the status
    // is still logged and published.
    try {
      body = AssetUploadDialogController::readResponseAsString(e.body);
    } catch (const std::exception& bad) {
      body = bad.what();
    }
    const std::string status = "Failed to upload thumbnail (" + std::to_string(e.statusCode) + ")";
    log().severe(redactForLog(status + " " + body));
    // The body goes to the log only. A status of 500 leaves "Exception: Failed to upload thumbnail
    // (500)" on the form.
    failure = status;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!alive.expired())
    self->publishForm({.thumbnailUploadState = ImageUploadState::fileLoaded(path, "Exception: " + *failure)});
}

}  // namespace
}  // namespace asset_upload_dialog

const state::NotifierProvider<AssetUploadDialogController> assetUploadDialogProvider("assetUploadDialogProvider");

Instant AssetUploadDialogController::now() { return ref().read(clockProvider)->now(); }

// Made on first use and kept. Source and thumbnail have an uploader each, so one can be aborted
// without the other.
SlotUploader& AssetUploadDialogController::srcUploader() {
  if (!srcUploader_) srcUploader_ = std::make_unique<SlotUploader>(ref().container(), "asset_upload_dialog_controller");
  return *srcUploader_;
}

SlotUploader& AssetUploadDialogController::thumbnailUploader() {
  if (!thumbnailUploader_)
    thumbnailUploader_ = std::make_unique<SlotUploader>(ref().container(), "asset_upload_dialog_controller");
  return *thumbnailUploader_;
}

void AssetUploadDialogController::updateName(std::string name) {
  publishForm({.name = std::optional<std::string>(std::move(name))});
}

void AssetUploadDialogController::updateDescription(std::string description) {
  publishForm({.description = std::optional<std::string>(std::move(description))});
}

void AssetUploadDialogController::updateBackgroundHex(std::string hex) {
  publishForm({.backgroundHex = std::optional<std::string>(std::move(hex))});
}

// Only flips the switch: an uploaded thumbnail and the colour stay in the form, and creation
// leaves them out of the request while it is off.
void AssetUploadDialogController::setThumbnailEnabled(bool enabled) { publishForm({.thumbnailEnabled = enabled}); }

void AssetUploadDialogController::stopSrcUpload(bool asCancel) {
  // Recorded before the abort, so that uploadSource finds its id marked when UploadAborted reaches
  // it.
  if (asCancel) cancelledUpload_ = srcUploadId_;
  if (srcUploader_) srcUploader_->abort();
}

void AssetUploadDialogController::updateAssetState(AssetSrcUploadState next) {
  asset_upload_dialog::log().info("updating asset src state");
  asset_upload_dialog::log().info(redactForLog(next.toString()));
  if (const auto* loaded = next.as<asset_src_state::AssetSrcLoaded>(); loaded && !loaded->error) {
    const std::string path = loaded->srcFilePath;
    const AssetSrcUploadFileType type = loaded->srcFileType;
    // Published before the launch so that the form shows the upload at once; no slot exists yet,
    // hence the empty uid.
    publishForm({.assetSrcUploadState = AssetSrcUploadState::assetSrcUploading("", path, type, 0.0)});
    // Ids start at 1, so the initial 0 in cancelledUpload_ matches no upload. If upload 1 was
    // cancelled and another file is picked, this gives 2, and cancelled(2) is false.
    const std::uint64_t id = ++srcUploadId_;
    // The uploader stops the upload of an earlier pick before this one starts.
    launch(asset_upload_dialog::uploadSource(this, guard(), id, &srcUploader(), path, type), "asset source upload");
    return;
  }
  if (next.is<asset_src_state::WaitingForAssetSrcFile>()) {
    asset_upload_dialog::log().info("waitingForAssetSrcFile");
    // Looks at the current state, so it has to come before the publish below replaces it.
    if (state().assetSrcUploadState.is<asset_src_state::AssetSrcUploading>()) {
      asset_upload_dialog::log().info("Cancel the upload first");
      stopSrcUpload(true);
    }
  }
  publishForm({.assetSrcUploadState = std::move(next)});
}

// Publishes waiting even if no upload is running, which also drops a finished or failed source.
void AssetUploadDialogController::cancelAssetUpload() {
  if (state().assetSrcUploadState.is<asset_src_state::AssetSrcUploading>()) {
    asset_upload_dialog::log().info("Cancel asset upload");
    stopSrcUpload(true);
  }
  publishForm({.assetSrcUploadState = AssetSrcUploadState::waitingForAssetSrcFile()});
}

// Not a coroutine itself: it publishes loading, then hands the path to thumbnail, which reports
// the later states.
QCoro::Task<> AssetUploadDialogController::updateThumbnail(std::string path) {
  publishForm({.thumbnailUploadState = ImageUploadState::loading()});
  return asset_upload_dialog::thumbnail(this, guard(), &thumbnailUploader(), std::move(path));
}

void AssetUploadDialogController::resetThumbnail() {
  // Tests the pointer instead of calling thumbnailUploader(), which would create an uploader just
  // to abort it.
  if (thumbnailUploader_) thumbnailUploader_->abort();
  publishForm({.thumbnailUploadState = ImageUploadState::waiting()});
}

void AssetUploadDialogController::resetState() {
  // Not marked as a cancel: the fresh form is waiting without an error, exactly the state to which
  // uploadSource would add the cancel reason.
  stopSrcUpload(false);
  if (thumbnailUploader_) thumbnailUploader_->abort();
  AssetUploadDialogFormState fresh;
  fresh.backgroundHex = state().backgroundHex;
  fresh.thumbnailEnabled = state().thumbnailEnabled;
  setState(std::move(fresh));
}

namespace asset_upload_dialog {
namespace {

// Checks the form, publishes creatingComposable, sends the request and publishes createdComposable
// with either a uid or an error. A form that fails a check throws before anything is published, so
// the state stays as it was.
QCoro::Task<> createDialogComposable(AssetUploadDialogController* self, state::WorkGuard alive,
                                     std::shared_ptr<api::ComposableRepository> repository) {
  // A copy, because the form may change while the request is under way; source points into this
  // copy and so stays valid across the suspension.
  const AssetUploadDialogFormState form = self->state();
  static const QRegularExpression colour(QStringLiteral("^#([A-Fa-f0-9]{6}|[A-Fa-f0-9]{3})$"));
  // The pattern's "$" would also accept "#ffffff" followed by a line break, so that ending is
  // ruled out separately.
  const bool colourOk = form.backgroundHex && !form.backgroundHex->ends_with('\n') &&
                        colour.match(QString::fromStdString(*form.backgroundHex)).hasMatch();
  if (form.thumbnailEnabled && !form.thumbnailUploadState.is<image_upload_state::UploadComplete>()) {
    throw AssetCreationError("Thumbnail not uploaded");
  }
  if (form.thumbnailEnabled && !colourOk) throw AssetCreationError("Invalid background hexcode");
  const auto* source = form.assetSrcUploadState.as<asset_src_state::AssetSrcUploadComplete>();
  if (!source) throw AssetCreationError("Asset src not uploaded");
  if (!form.name) throw AssetCreationError("Need name to create");
  if (!form.description) throw AssetCreationError("Need description to create");

  std::optional<std::string> thumbnailSlot;
  // Taken even with the thumbnail switch off; it is then part of the published state but is not
  // sent.
  if (const auto* t = form.thumbnailUploadState.as<image_upload_state::UploadComplete>())
    thumbnailSlot = t->uploadSlotUid;
  composable_creation_state::CreatingComposable creating;
  creating.srcUploadSlotUid = source->srcUploadSlotUid;
  creating.thumbnailUploadSlotUid = thumbnailSlot;
  creating.name = *form.name;
  creating.description = *form.description;
  creating.backgroundHex = form.backgroundHex;
  creating.srcFileType = source->srcFileType;
  self->publishForm({.composableCreationState = ComposableCreationState(creating)});

  gql::GCreateComposableVarsBuilder vars;
  auto input = vars.composable_in();
  input.set_name(creating.name);
  auto typeIn = input.composable_type_in();
  typeIn.set_composable_type_key(gql::GComposableTypeKey::AssetComposableType);
  auto asset = typeIn.asset_type();
  asset.set_asset_type_key(gql::GComposableAssetTypeInKey::valueOf(source->srcFileType.kind().assetTypeKey));
  setDialogSourceSlot(asset, source->srcFileType, source->srcUploadSlotUid);
  if (form.thumbnailEnabled && thumbnailSlot) asset.set_thumbnail_upload_slot_uid(*thumbnailSlot);
  asset.set_description(creating.description);
  if (form.thumbnailEnabled && form.backgroundHex) asset.set_background_hex(*form.backgroundHex);

  // An empty response means that no answer came, which is handled below as a failure.
  const std::optional<api::GraphqlResponse> response = co_await api::firstAnswer(repository->createComposable(vars));
  const auto data = response ? response->dataAs<gql::GCreateComposableData>() : nullptr;
  // Filled by position, so the order must follow the members of CreatedComposable. The three empty
  // values are the banner slot, the composable's uid and the error.
  composable_creation_state::CreatedComposable created{creating.srcUploadSlotUid,
                                                       creating.srcFileType,
                                                       creating.thumbnailUploadSlotUid,
                                                       creating.name,
                                                       creating.description,
                                                       creating.backgroundHex,
                                                       std::nullopt,
                                                       std::nullopt,
                                                       std::nullopt};
  if (response && !response->hasErrors() && data) {
    log().info("composable " + data->createComposable().uid() + " created");
    created.composableUid = data->createComposable().uid();
    if (!alive.expired()) self->publishForm({.composableCreationState = ComposableCreationState(created)});
    co_return;
  }
  logGraphqlFailure(log(), response);
  const std::string message =
      response ? getErrorMessage(*response, kCreateUnknownError) : std::string(kCreateUnknownError);
  if (!alive.expired()) {
    created.error = CreatingComposableError::assetCreationFailed(message, self->now());
    self->publishForm({.composableCreationState = ComposableCreationState(created)});
  }
  throw AssetCreationError(message);
}

}  // namespace
}  // namespace asset_upload_dialog

// The repository is read here and handed over as a shared_ptr, so the coroutine keeps it alive
// across its suspensions.
QCoro::Task<> AssetUploadDialogController::createComposable() {
  return asset_upload_dialog::createDialogComposable(this, guard(), ref().read(composableRepositoryProvider));
}

}  // namespace vorlane
