#pragma once

// Replaces an asset's thumbnail and background colour from one PNG file: the colour from the
// image's palette, the image into an upload slot, then the version's update.

#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "app/data_models/composables/composable_version.h"
#include "app/state/asset_upload/models/image_update_state.h"
#include "app/state/container.h"
#include "app/state/uploads/slot_uploader.h"
#include "app/state/work_guard.h"

namespace vorlane {

inline constexpr char kThumbnailUpdateFailureText[] = "An unknown error occured during asset update.";

class ImageUpdateController final : public state::StateHolder<ImageUpdateState> {
 public:
  explicit ImageUpdateController(ImageUpdateType type) : type_(std::move(type)) {}

  // Accepted in waiting and fileLoaded. In waiting a ".png" file is loaded once its palette is
  // done; the task completes then (or fails with the palette's failure, after publishing it).
  QCoro::Task<> thumbnailDrop(std::string path);
  // Accepted in fileLoaded: uploads the image and updates the version.
  QCoro::Task<> updateThumbnail(ComposableVersion version);

  static std::string readResponseAsString(const QByteArray& body) { return vorlane::readResponseAsString(body); }
  const ImageUpdateType& type() const { return type_; }

  void publish(ImageUpdateState next) { setState(std::move(next)); }
  Instant now();

 protected:
  ImageUpdateState build() override { return {}; }

 private:
  SlotUploader& uploader();

  ImageUpdateType type_;
  std::unique_ptr<SlotUploader> uploader_;
  state::WorkTurns drops_;
};

extern const state::NotifierFamily<ImageUpdateController, ImageUpdateType> imageUpdateProvider;

// The colour behind the image: its light muted swatch, else its muted one, else #8E8E93.
std::string thumbnailBackgroundHex(const std::string& path);
QCoro::Task<std::string> thumbnailBackgroundHexAsync(std::string path);

}  // namespace vorlane
