#pragma once

// What the thumbnail replacement of an asset publishes. Values only.

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>

#include "app/data_models/composables/composable_version.h"
#include "app/state/asset_upload/models/asset_union.h"
#include "app/utils/instant.h"

namespace vorlane {

namespace image_update_type {
struct Thumbnail {
  static constexpr const char* kName = "thumbnail";
  bool operator==(const Thumbnail&) const = default;
};
}  // namespace image_update_type

class ImageUpdateType : public AssetUnion<ImageUpdateType, image_update_type::Thumbnail> {
 public:
  static constexpr const char* kName = "ImageUpdateType";
  using AssetUnion::AssetUnion;
  static ImageUpdateType thumbnail() { return image_update_type::Thumbnail{}; }
  std::string displayName() const { return "thumbnail"; }
  int resX() const { return 512; }
  int resY() const { return 512; }
  std::string resolution() const { return std::to_string(resX()) + " x " + std::to_string(resY()); }
};

namespace image_upload_error {
#define VORLANE_IMAGE_ERROR_WITH_MESSAGE(Type, text)                                                              \
  struct Type {                                                                                                   \
    static constexpr const char* kName = text;                                                                    \
    std::string message;                                                                                          \
    Instant timestamp;                                                                                            \
    auto fields() const { return std::tuple{assetField("message", message), assetField("timestamp", timestamp)}; } \
    bool operator==(const Type&) const = default;                                                                 \
  };
VORLANE_IMAGE_ERROR_WITH_MESSAGE(ThumbnailUploadFailure, "thumbnailUploadFailure")
VORLANE_IMAGE_ERROR_WITH_MESSAGE(ThumbnailUpdateFailure, "thumbnailUpdateFailure")
VORLANE_IMAGE_ERROR_WITH_MESSAGE(FailedToCalculatePalette, "failedToCalculatePalette")
#undef VORLANE_IMAGE_ERROR_WITH_MESSAGE
struct InvalidThumbnailFile {
  static constexpr const char* kName = "invalidThumbnailFile";
  Instant timestamp;
  auto fields() const { return std::tuple{assetField("timestamp", timestamp)}; }
  bool operator==(const InvalidThumbnailFile&) const = default;
};
}  // namespace image_upload_error

class ImageUploadError
    : public AssetUnion<ImageUploadError, image_upload_error::ThumbnailUploadFailure, image_upload_error::ThumbnailUpdateFailure,
                        image_upload_error::InvalidThumbnailFile, image_upload_error::FailedToCalculatePalette> {
 public:
  static constexpr const char* kName = "ImageUploadError";
  using AssetUnion::AssetUnion;
};

namespace image_update_state {
struct Waiting {
  static constexpr const char* kName = "waiting";
  std::optional<ImageUploadError> error;
  auto fields() const { return std::tuple{assetField("error", error)}; }
  bool operator==(const Waiting&) const = default;
};
struct FileLoaded {
  static constexpr const char* kName = "fileLoaded";
  std::string imageFilePath;
  std::optional<std::string> backgroundHex;
  std::optional<ImageUploadError> error;
  auto fields() const {
    return std::tuple{assetField("imageFilePath", imageFilePath), assetField("backgroundHex", backgroundHex), assetField("error", error)};
  }
  bool operator==(const FileLoaded&) const = default;
};
struct Uploading {
  static constexpr const char* kName = "uploading";
  std::string imageFilePath;
  std::optional<std::string> backgroundHex;
  double progress = 0.0;
  auto fields() const {
    return std::tuple{assetField("imageFilePath", imageFilePath), assetField("backgroundHex", backgroundHex),
                      assetField("progress", progress)};
  }
  bool operator==(const Uploading&) const = default;
};
struct Updating {
  static constexpr const char* kName = "updating";
  std::string imageFilePath;
  std::optional<std::string> backgroundHex;
  ComposableVersion oldComposableVersion;
  auto fields() const {
    return std::tuple{assetField("imageFilePath", imageFilePath), assetField("backgroundHex", backgroundHex),
                      assetField("oldComposableVersion", oldComposableVersion)};
  }
  bool operator==(const Updating&) const = default;
};
struct Updated {
  static constexpr const char* kName = "updated";
  std::string imageFilePath;
  std::optional<std::string> backgroundHex;
  ComposableVersion oldComposableVersion;
  auto fields() const {
    return std::tuple{assetField("imageFilePath", imageFilePath), assetField("backgroundHex", backgroundHex),
                      assetField("oldComposableVersion", oldComposableVersion)};
  }
  bool operator==(const Updated&) const = default;
};
struct UpdateFailed {
  static constexpr const char* kName = "updateFailed";
  std::string imageFilePath;
  std::optional<std::string> backgroundHex;
  ComposableVersion oldComposableVersion;
  ImageUploadError error;
  auto fields() const {
    return std::tuple{assetField("imageFilePath", imageFilePath), assetField("backgroundHex", backgroundHex),
                      assetField("oldComposableVersion", oldComposableVersion), assetField("error", error)};
  }
  bool operator==(const UpdateFailed&) const = default;
};
}  // namespace image_update_state

class ImageUpdateState
    : public AssetUnion<ImageUpdateState, image_update_state::Waiting, image_update_state::FileLoaded, image_update_state::Uploading,
                        image_update_state::Updating, image_update_state::Updated, image_update_state::UpdateFailed> {
 public:
  static constexpr const char* kName = "ImageUpdateState";
  using AssetUnion::AssetUnion;
  ImageUpdateState() : AssetUnion(image_update_state::Waiting{}) {}
};

}  // namespace vorlane

template <>
struct std::hash<vorlane::ImageUpdateType> {
  std::size_t operator()(const vorlane::ImageUpdateType& v) const noexcept { return v.hash(); }
};
