/*
 * Describes a thumbnail replacement as a union of states, with its image type and errors as unions
 * beside it. Waiting holds at most an error; each later state carries the image path and an
 * optional background, and the old version joins from Updating on. Errors found before the update
 * travel as an optional member of Waiting or FileLoaded, while UpdateFailed must have one. The
 * hash at the end lets ImageUpdateType serve as a key in unordered containers.
 */
#pragma once

// What the thumbnail replacement of an asset publishes. Values only.

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>

#include "app/data_models/composables/composable_version.h"
#include "app/utils/field_union.h"
#include "app/utils/instant.h"

namespace vorlane {

namespace image_update_type {
// Without data, any two are equal; the case alone is the value.
struct Thumbnail {
  static constexpr const char* kName = "thumbnail";
  bool operator==(const Thumbnail&) const = default;
};
}  // namespace image_update_type

class ImageUpdateType : public FieldUnion<ImageUpdateType, image_update_type::Thumbnail> {
 public:
  static constexpr const char* kName = "ImageUpdateType";
  using FieldUnion::FieldUnion;
  static ImageUpdateType thumbnail() { return image_update_type::Thumbnail{}; }
  std::string displayName() const { return "thumbnail"; }
  int resX() const { return 512; }
  int resY() const { return 512; }
  // Built from resX() and resY(), so the text follows when either changes; with both at 512 it
  // reads "512 x 512".
  std::string resolution() const { return std::to_string(resX()) + " x " + std::to_string(resY()); }
};

namespace image_upload_error {
// Stamps out one error struct with a message and a timestamp. Type becomes the struct's name and
// text its kName, so the two are passed separately and must be kept in step by hand. The body
// already ends in a semicolon, so uses need none, and the #undef after the last use keeps the
// macro from reaching files that include this header.
#define VORLANE_IMAGE_ERROR_WITH_MESSAGE(Type, text)                                                               \
  struct Type {                                                                                                    \
    static constexpr const char* kName = text;                                                                     \
    std::string message;                                                                                           \
    Instant timestamp;                                                                                             \
    auto fields() const { return std::tuple{unionField("message", message), unionField("timestamp", timestamp)}; } \
    bool operator==(const Type&) const = default;                                                                  \
  };
// Gives a struct ThumbnailUploadFailure whose kName is "thumbnailUploadFailure", filled in the
// order message, timestamp.
VORLANE_IMAGE_ERROR_WITH_MESSAGE(ThumbnailUploadFailure, "thumbnailUploadFailure")
VORLANE_IMAGE_ERROR_WITH_MESSAGE(ThumbnailUpdateFailure, "thumbnailUpdateFailure")
VORLANE_IMAGE_ERROR_WITH_MESSAGE(FailedToCalculatePalette, "failedToCalculatePalette")
#undef VORLANE_IMAGE_ERROR_WITH_MESSAGE
struct InvalidThumbnailFile {
  static constexpr const char* kName = "invalidThumbnailFile";
  // The only data here, as this error has no message; that is why the struct is written out
  // instead of using the macro.
  Instant timestamp;
  auto fields() const { return std::tuple{unionField("timestamp", timestamp)}; }
  bool operator==(const InvalidThumbnailFile&) const = default;
};
}  // namespace image_upload_error

// Upload, update, file and palette failures share this one type, so Waiting, FileLoaded and
// UpdateFailed can each hold any of the four.
class ImageUploadError
    : public FieldUnion<ImageUploadError, image_upload_error::ThumbnailUploadFailure,
                        image_upload_error::ThumbnailUpdateFailure, image_upload_error::InvalidThumbnailFile,
                        image_upload_error::FailedToCalculatePalette> {
 public:
  static constexpr const char* kName = "ImageUploadError";
  using FieldUnion::FieldUnion;
};

namespace image_update_state {
struct Waiting {
  static constexpr const char* kName = "waiting";
  // Empty in the default state; a set error makes the wait unequal to a fresh one.
  std::optional<ImageUploadError> error;
  auto fields() const { return std::tuple{unionField("error", error)}; }
  bool operator==(const Waiting&) const = default;
};
struct FileLoaded {
  static constexpr const char* kName = "fileLoaded";
  std::string imageFilePath;
  // Unset and an empty string are different values here and compare as unequal, so code that
  // clears the background should reset the optional.
  std::optional<std::string> backgroundHex;
  // Sits beside the path, so a failure can be reported without losing the chosen image.
  std::optional<ImageUploadError> error;
  auto fields() const {
    return std::tuple{unionField("imageFilePath", imageFilePath), unionField("backgroundHex", backgroundHex),
                      unionField("error", error)};
  }
  bool operator==(const FileLoaded&) const = default;
};
struct Uploading {
  static constexpr const char* kName = "uploading";
  std::string imageFilePath;
  std::optional<std::string> backgroundHex;
  // Begins at 0.0 and is part of ==, so each new figure makes an unequal state.
  double progress = 0.0;
  auto fields() const {
    return std::tuple{unionField("imageFilePath", imageFilePath), unionField("backgroundHex", backgroundHex),
                      unionField("progress", progress)};
  }
  bool operator==(const Uploading&) const = default;
};
// Drops the progress figure and takes on the old version; path and background are carried over.
struct Updating {
  static constexpr const char* kName = "updating";
  std::string imageFilePath;
  std::optional<std::string> backgroundHex;
  ComposableVersion oldComposableVersion;
  auto fields() const {
    return std::tuple{unionField("imageFilePath", imageFilePath), unionField("backgroundHex", backgroundHex),
                      unionField("oldComposableVersion", oldComposableVersion)};
  }
  bool operator==(const Updating&) const = default;
};
// Matches Updating member for member, so code must look at the case, not the data, to know that
// the update is done.
struct Updated {
  static constexpr const char* kName = "updated";
  std::string imageFilePath;
  std::optional<std::string> backgroundHex;
  ComposableVersion oldComposableVersion;
  auto fields() const {
    return std::tuple{unionField("imageFilePath", imageFilePath), unionField("backgroundHex", backgroundHex),
                      unionField("oldComposableVersion", oldComposableVersion)};
  }
  bool operator==(const Updated&) const = default;
};
struct UpdateFailed {
  static constexpr const char* kName = "updateFailed";
  std::string imageFilePath;
  std::optional<std::string> backgroundHex;
  ComposableVersion oldComposableVersion;
  // Required, so a failed update comes with its cause.
  ImageUploadError error;
  auto fields() const {
    return std::tuple{unionField("imageFilePath", imageFilePath), unionField("backgroundHex", backgroundHex),
                      unionField("oldComposableVersion", oldComposableVersion), unionField("error", error)};
  }
  bool operator==(const UpdateFailed&) const = default;
};
}  // namespace image_update_state

class ImageUpdateState
    : public FieldUnion<ImageUpdateState, image_update_state::Waiting, image_update_state::FileLoaded,
                        image_update_state::Uploading, image_update_state::Updating, image_update_state::Updated,
                        image_update_state::UpdateFailed> {
 public:
  static constexpr const char* kName = "ImageUpdateState";
  using FieldUnion::FieldUnion;
  // Fixes the starting case as Waiting with no error, since the using line does not bring in a
  // default constructor.
  ImageUpdateState() : FieldUnion(image_update_state::Waiting{}) {}
};

}  // namespace vorlane

// Stands outside vorlane because a std template cannot be specialised from within another
// namespace.
template <>
struct std::hash<vorlane::ImageUpdateType> {
  // Equal values must hash equally, so hash() has to agree with ==. Being noexcept, an exception
  // from it would end the program.
  std::size_t operator()(const vorlane::ImageUpdateType& v) const noexcept { return v.hash(); }
};
