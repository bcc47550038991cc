/*
 * Takes a dropped PNG through loading, uploading and updating, publishing a state at each step.
 * thumbnailDrop works out the background colour and leaves the controller in FileLoaded;
 * updateThumbnail starts from there, uploads the image and sends the slot uid and colour with the
 * version's update. Both refuse other states by throwing, so a drop during an upload or update is
 * not accepted. Work that resumes after a suspension checks its guard before it publishes through
 * self.
 */
#include "app/state/asset_upload/image_update_controller.h"

#include <QColor>
#include <QFileInfo>

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/api/graphql/first_answer.h"
#include "app/data_models/common/backend_error_message.h"
#include "app/platform/image_palette.h"
#include "app/state/asset_upload/models/asset_upload_state.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/repositories/repository_providers.h"
#include "app/utils/colour_helpers.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"
#include "gql/composables/update_composable_version.h"

namespace vorlane {

namespace image_update {
namespace {

Logger& log() { return Logger::get("image_update_controller"); }

constexpr char kUnknownError[] = "An unknown error occured when updating asset.";
// Opaque grey, used when the palette has neither of the wanted swatches.
constexpr QRgb kFallbackColour = 0xFF8E8E93;

// Being noreturn, it lets callers use the state pointer they have just tested without a further
// branch.
[[noreturn]] void unhandled(const ImageUpdateState& s) { throw std::runtime_error("unhandled " + s.toString()); }

std::string fileName(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

// Either swatch may be absent, so each is tested before its colour is read.
std::string hexOfPalette(const ImagePalette& palette) {
  const QRgb rgb = palette.lightMuted ? palette.lightMuted->rgb : palette.muted ? palette.muted->rgb : kFallbackColour;
  return colorToHex(QColor::fromRgb(rgb)).toStdString();
}

// Finishes a drop made in the waiting state. A palette failure is rethrown even when the drop is
// stale, but only a current drop may publish it.
QCoro::Task<> loadDroppedThumbnail(ImageUpdateController* self, state::WorkGuard drop, std::string path) {
  std::string hex;
  try {
    hex = co_await thumbnailBackgroundHexAsync(path);
  } catch (const std::exception& e) {
    log().severe(redactForLog(e.what()));
    if (!drop.stale()) {
      self->publish(image_update_state::Waiting{
          ImageUploadError(image_upload_error::FailedToCalculatePalette{e.what(), self->now()})});
    }
    throw;
  }
  // A later drop decides what is loaded.
  if (drop.stale()) co_return;
  self->publish(image_update_state::FileLoaded{path, hex, std::nullopt});
}

// Uploads the image and returns its slot. Failures put the controller back into FileLoaded with
// the reason, so updateThumbnail can be called again, and are then rethrown.
QCoro::Task<UploadSlot> uploadThumbnailImage(ImageUpdateController* self, state::WorkGuard alive,
                                             SlotUploader* uploader, std::string path, std::optional<std::string> hex) {
  log().info("_uploadThumbnail");
  // Published before the first suspension; from here on the state is no longer FileLoaded, so a
  // second drop or update is refused.
  self->publish(image_update_state::Uploading{path, hex, 0.0});
  SlotUploadRequest request{QString::fromStdString(path), gql::GFileClass::asset_thumbnail};
  request.reports.onProgress = [self, alive, path, hex](double p) {
    if (!alive.expired()) self->publish(image_update_state::Uploading{path, hex, p});
  };
  // Captures by reference, which is fine because it is called only within this coroutine; the
  // progress callback leaves with the request and therefore holds copies.
  const auto failWith = [&](const std::string& message) {
    if (!alive.expired()) {
      self->publish(image_update_state::FileLoaded{
          path, hex, ImageUploadError(image_upload_error::ThumbnailUploadFailure{message, self->now()})});
    }
  };
  try {
    UploadSlot slot = co_await uploader->upload(std::move(request));
    log().finer("thumbnail uploaded");
    co_return slot;
  } catch (const UploadAborted&) {
    // Passed on without a state change, and caught ahead of std::exception so that an abort is not
    // shown as a failure.
    throw;
  } catch (const UploadStatusError& e) {
    const std::string text = "Failed to upload thumbnail (" + std::to_string(e.statusCode) + ")";
    failWith(text);
    // The body is added to the exception only; the published error has just the status, such as
    // "Failed to upload thumbnail (413)".
    throw std::runtime_error(text + " " + ImageUpdateController::readResponseAsString(e.body));
  } catch (const std::exception& e) {
    // The slot refused, or no answer at all: the file stays loaded with the reason.
    failWith(e.what());
    throw;
  }
}

QCoro::Task<> updateThumbnailVersion(ImageUpdateController* self, state::WorkGuard alive, SlotUploader* uploader,
                                     std::shared_ptr<api::ComposableRepository> repository, std::string path,
                                     std::optional<std::string> hex, ComposableVersion version) {
  UploadSlot slot;
  // Kept apart from the try below: upload failures have already been published and must not be
  // turned into UpdateFailed as well. Only an abort ends here, without an error.
  try {
    slot = co_await uploadThumbnailImage(self, alive, uploader, path, hex);
  } catch (const UploadAborted&) {
    co_return;
  }
  if (alive.expired()) co_return;
  try {
    self->publish(image_update_state::Updating{path, hex, version});
    gql::GUpdateComposableVersionVarsBuilder vars;
    vars.set_uid(version.uid);
    auto typeIn = vars.composable_version_in().composable_type_in();
    typeIn.set_composable_type_key(gql::GComposableTypeKey::AssetComposableType);
    // Tells the backend which content version this change was based on.
    typeIn.set_previous_content_version(version.contentVersion);
    typeIn.set_thumbnail_upload_slot_uid(slot.uid);
    // Without a colour the field is left unset, as after a second file was dropped onto a loaded
    // one.
    if (hex) typeIn.set_background_hex(*hex);
    const std::optional<api::GraphqlResponse> response =
        co_await api::firstAnswer(repository->updateComposableVersion(vars));
    const auto data = response ? response->dataAs<gql::GUpdateComposableVersionData>() : nullptr;
    if (response && !response->hasErrors() && data) {
      log().info("composable " + version.uid + " updated");
      if (!alive.expired()) self->publish(image_update_state::Updated{path, hex, version});
      co_return;
    }
    logGraphqlFailure(log(), response);
    const std::string text = response ? getErrorMessage(*response, kUnknownError) : std::string(kUnknownError);
    if (!alive.expired()) {
      self->publish(image_update_state::UpdateFailed{
          path, hex, version, ImageUploadError(image_upload_error::ThumbnailUploadFailure{text, self->now()})});
    }
    // Caught by the handler just below, which logs it, publishes the fixed failure text and
    // rethrows.
    throw std::runtime_error(text);
  } catch (const std::exception& e) {
    log().severe(redactForLog(e.what()));
    if (!alive.expired()) {
      self->publish(image_update_state::UpdateFailed{
          path, hex, version,
          ImageUploadError(image_upload_error::ThumbnailUpdateFailure{kThumbnailUpdateFailureText, self->now()})});
    }
    throw;
  }
}

}  // namespace
}  // namespace image_update

// A family keyed by ImageUpdateType, the value the controller's constructor takes.
const state::NotifierFamily<ImageUpdateController, ImageUpdateType> imageUpdateProvider("imageUpdateProvider");

Instant ImageUpdateController::now() { return ref().read(clockProvider)->now(); }

SlotUploader& ImageUpdateController::uploader() {
  if (!uploader_) uploader_ = std::make_unique<SlotUploader>(ref().container(), "image_update_controller");
  return *uploader_;
}

std::string thumbnailBackgroundHex(const std::string& path) {
  return image_update::hexOfPalette(paletteFromFile(QString::fromStdString(path)));
}

// The path is taken by value because the coroutine may still need it after the caller's string is
// gone.
QCoro::Task<std::string> thumbnailBackgroundHexAsync(std::string path) {
  const ImagePalette palette = co_await paletteFromFileAsync(QString::fromStdString(path));
  std::string hex = image_update::hexOfPalette(palette);
  co_return hex;
}

QCoro::Task<> ImageUpdateController::thumbnailDrop(std::string path) {
  const auto* waiting = state().as<image_update_state::Waiting>();
  const auto* loaded = state().as<image_update_state::FileLoaded>();
  if (!waiting && !loaded) image_update::unhandled(state());
  const bool png = assetFileExtension(path) == ".png";
  // The turn begins before the file type is acted on, so even a refused file outdates a palette
  // still being computed. If a PNG is dropped and then a text file, the PNG's result is discarded
  // and the invalid-file error stays.
  const state::WorkGuard drop = beginTurn(drops_);
  if (!png) {
    image_update::log().severe(redactForLog("invalid file " + image_update::fileName(path)));
    const ImageUploadError invalid(image_upload_error::InvalidThumbnailFile{now()});
    // A refused file changes only the error: an image that was already loaded keeps its path and
    // colour.
    if (waiting) {
      setState(image_update_state::Waiting{invalid});
    } else {
      setState(image_update_state::FileLoaded{loaded->imageFilePath, loaded->backgroundHex, invalid});
    }
    co_return;
  }
  if (loaded) {
    // The colour of the earlier image no longer fits; the update then sends none.
    setState(image_update_state::FileLoaded{path, std::nullopt, std::nullopt});
    co_return;
  }
  co_await image_update::loadDroppedThumbnail(this, drop, std::move(path));
}

QCoro::Task<> ImageUpdateController::updateThumbnail(ComposableVersion version) {
  image_update::log().info("updateThumbnail");
  const auto* loaded = state().as<image_update_state::FileLoaded>();
  if (!loaded) image_update::unhandled(state());
  // Path and colour are copied into the coroutine's parameters before its body publishes Uploading
  // and so replaces the state that loaded points into.
  co_await image_update::updateThumbnailVersion(this, guard(), &uploader(), ref().read(composableRepositoryProvider),
                                                loaded->imageFilePath, loaded->backgroundHex, std::move(version));
}

}  // namespace vorlane
