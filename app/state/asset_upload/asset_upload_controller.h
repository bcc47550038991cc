#pragma once

// Replaces the source file of an existing asset: the file's kind from its extension, its upload
// into a slot, a new version built from that slot, stored in the local cache. Lives for the run;
// the asset pages set its state when they open and close.

#include <cstdint>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "app/data_models/composables/composable_version.h"
#include "app/state/asset_upload/models/asset_upload_state.h"
#include "app/state/container.h"
#include "app/state/uploads/slot_uploader.h"
#include "app/state/work_guard.h"

namespace vorlane {

class AssetUploadController final : public state::StateHolder<AssetUploadState> {
 public:
  void initiateForSrcUpdate();
  void resetAssetUpload();
  // Accepted in waitingForSrcFile only; starts the upload and returns.
  void srcDoneDrop(const std::string& path);
  // Accepted in srcUploadComplete and updateFailed; starts the new version's request and returns.
  void updateComposable(std::int64_t composableId, ComposableVersion oldVersion);

  static std::string readResponseAsString(const QByteArray& body) { return vorlane::readResponseAsString(body); }

  // For the holder's own steps: whether `turn` is still the holder's, and publishing.
  state::WorkGuard turn() const { return turnGuard_; }
  void publish(AssetUploadState next) { setState(std::move(next)); }
  Instant now();

 protected:
  AssetUploadState build() override { return {}; }

 private:
  // A reset or a new page: the work under way may finish, but no longer publishes.
  void newTurn();
  SlotUploader& uploader();

  std::unique_ptr<SlotUploader> uploader_;
  state::WorkTurns turns_;
  state::WorkGuard turnGuard_{std::weak_ptr<void>()};
};

extern const state::NotifierProvider<AssetUploadController> assetUploadProvider;

// The version request's body, keys in the order the service documents them.
Json assetSourceVersionBody(std::int64_t composableId, std::int64_t fromVersionId, const AssetUploadFileType& type,
                            const std::string& slotUid);

}  // namespace vorlane
