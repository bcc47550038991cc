#pragma once

// The new-asset dialog's holder: records what the user types, uploads the chosen source file and
// the thumbnail into upload slots as soon as each is chosen, and creates the asset composable.

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <QCoro/QCoroTask>

#include "app/state/asset_upload/models/asset_upload_dialog_state.h"
#include "app/state/container.h"
#include "app/state/uploads/slot_uploader.h"

namespace vorlane {

// A refused or failed creation; the text is what the dialog shows.
class AssetCreationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AssetUploadDialogController final : public state::StateHolder<AssetUploadDialogFormState> {
 public:
  void updateName(std::string name);
  void updateDescription(std::string description);
  void updateBackgroundHex(std::string hex);
  void setThumbnailEnabled(bool enabled);
  // A chosen source without error starts its upload; any other source state is stored.
  void updateAssetState(AssetSrcUploadState next);
  // Stops a running source upload and clears the source.
  void cancelAssetUpload();
  // Uploads the image as thumbnail; completes when the upload has ended, never fails.
  QCoro::Task<> updateThumbnail(std::string path);
  void resetThumbnail();
  // Checks the form and creates the asset; raises AssetCreationError with the text to show.
  QCoro::Task<> createComposable();
  // The initial form, keeping the colour and the thumbnail switch.
  void resetState();

  static std::string readResponseAsString(const QByteArray& body) { return vorlane::readResponseAsString(body); }

  // For the holder's own steps, which run after suspensions.
  void publishForm(AssetUploadDialogFormChanges changes) { setState(state().copyWith(std::move(changes))); }
  Instant now();
  std::uint64_t srcUploadId() const { return srcUploadId_; }
  bool cancelled(std::uint64_t uploadId) const { return cancelledUpload_ == uploadId; }

 protected:
  AssetUploadDialogFormState build() override { return {}; }

 private:
  SlotUploader& srcUploader();
  SlotUploader& thumbnailUploader();
  void stopSrcUpload(bool asCancel);

  std::unique_ptr<SlotUploader> srcUploader_;
  std::unique_ptr<SlotUploader> thumbnailUploader_;
  std::uint64_t srcUploadId_ = 0;
  std::uint64_t cancelledUpload_ = 0;
};

extern const state::NotifierProvider<AssetUploadDialogController> assetUploadDialogProvider;

}  // namespace vorlane
