/*
 * Models the replacement as three closed sets of alternatives: file type, errors and states, each
 * a FieldUnion over small structs. The states gather data in the order they are listed: path and
 * file type are present from SrcFileLoaded on, the slot uid from SrcUploadComplete on, and the old
 * version from Updating on. Structs with data list their members by name in fields() and compare
 * member by member. A failure before the update sits in an optional error of an earlier state,
 * while a failed update has a state of its own.
 */
#pragma once

// What the asset source replacement publishes: the file chosen, its upload, and the new version
// built from it. Values only.

#include <optional>
#include <string>
#include <tuple>

#include "app/data_models/composables/composable_version.h"
#include "app/state/asset_upload/models/asset_upload_dialog_state.h"
#include "app/utils/field_union.h"
#include "app/utils/instant.h"

namespace vorlane {

// The same four kinds as the dialog's source types, under the replacement's own union name.
namespace asset_upload_file_type = asset_src_file_type;

// The class hands itself to its FieldUnion base as the first argument and inherits the base's
// constructors. Those let the factories below return a bare alternative struct, which converts to
// the union on return.
class AssetUploadFileType
    : public FieldUnion<AssetUploadFileType, asset_upload_file_type::Blender, asset_upload_file_type::Glb,
                        asset_upload_file_type::Usdz, asset_upload_file_type::BlendZip> {
 public:
  static constexpr const char* kName = "AssetUploadFileType";
  using FieldUnion::FieldUnion;
  static AssetUploadFileType blender() { return asset_upload_file_type::Blender{}; }
  static AssetUploadFileType glb() { return asset_upload_file_type::Glb{}; }
  static AssetUploadFileType usdz() { return asset_upload_file_type::Usdz{}; }
  static AssetUploadFileType blendZip() { return asset_upload_file_type::BlendZip{}; }
  // The kind a file name selects: its extension, compared exactly (case included) with ".glb",
  // ".blend", ".zip" and ".usdz", in this order; none for any other.
  static std::optional<AssetUploadFileType> fromFileName(const std::string& pathOrName);
  // Returns a reference to one of four shared constants, so the result does not depend on the
  // lifetime of this object.
  const AssetSourceKind& kind() const;
};

// The text from the last dot of the last path segment, dot included; empty when the segment has
// no dot or its only dot is its first character.
std::string assetFileExtension(const std::string& path);

namespace asset_upload_error {
// The timestamp takes part in ==, so the same message at a later instant is an unequal value and a
// repeated failure can be told from the first.
struct SrcUploadFailure {
  static constexpr const char* kName = "srcUploadFailure";
  std::string message;
  Instant timestamp;
  // The list is kept by hand: a member added to the struct joins the defaulted == by itself, but
  // is absent here until it gets its own unionField entry.
  auto fields() const { return std::tuple{unionField("message", message), unionField("timestamp", timestamp)}; }
  bool operator==(const SrcUploadFailure&) const = default;
};
// Carries no message, so the timestamp is all that tells two of these apart.
struct InvalidSrcFile {
  static constexpr const char* kName = "invalidSrcFile";
  Instant timestamp;
  auto fields() const { return std::tuple{unionField("timestamp", timestamp)}; }
  bool operator==(const InvalidSrcFile&) const = default;
};
struct ThumbnailUploadFailure {
  static constexpr const char* kName = "thumbnailUploadFailure";
  std::string message;
  Instant timestamp;
  auto fields() const { return std::tuple{unionField("message", message), unionField("timestamp", timestamp)}; }
  bool operator==(const ThumbnailUploadFailure&) const = default;
};
struct InvalidThumbnailFile {
  static constexpr const char* kName = "invalidThumbnailFile";
  Instant timestamp;
  auto fields() const { return std::tuple{unionField("timestamp", timestamp)}; }
  bool operator==(const InvalidThumbnailFile&) const = default;
};
struct AssetCreationFail {
  static constexpr const char* kName = "assetCreationFail";
  std::string message;
  Instant timestamp;
  auto fields() const { return std::tuple{unionField("message", message), unionField("timestamp", timestamp)}; }
  bool operator==(const AssetCreationFail&) const = default;
};
}  // namespace asset_upload_error

// Two of the five cases have a named factory; the others are made by passing their struct to an
// inherited constructor.
class AssetUploadError
    : public FieldUnion<AssetUploadError, asset_upload_error::SrcUploadFailure, asset_upload_error::InvalidSrcFile,
                        asset_upload_error::ThumbnailUploadFailure, asset_upload_error::InvalidThumbnailFile,
                        asset_upload_error::AssetCreationFail> {
 public:
  static constexpr const char* kName = "AssetUploadError";
  using FieldUnion::FieldUnion;
  // The message is taken by value and moved on, so a temporary string reaches the struct without a
  // copy of its text.
  static AssetUploadError srcUploadFailure(std::string message, Instant t) {
    return asset_upload_error::SrcUploadFailure{std::move(message), t};
  }
  static AssetUploadError invalidSrcFile(Instant t) { return asset_upload_error::InvalidSrcFile{t}; }
};

namespace asset_update_error {
struct Unknown {
  static constexpr const char* kName = "unknown";
  std::string message;
  Instant timestamp;
  auto fields() const { return std::tuple{unionField("message", message), unionField("timestamp", timestamp)}; }
  bool operator==(const Unknown&) const = default;
};
}  // namespace asset_update_error

// With a single case, the union still gives UpdateFailed a stable member type: another alternative
// can be added without changing that struct.
class AssetUpdateError : public FieldUnion<AssetUpdateError, asset_update_error::Unknown> {
 public:
  static constexpr const char* kName = "AssetUpdateError";
  using FieldUnion::FieldUnion;
  static AssetUpdateError unknown(std::string message, Instant t) {
    return asset_update_error::Unknown{std::move(message), t};
  }
};

namespace asset_upload_state {
// Has no data, so any two of these are equal.
struct Uninitialized {
  static constexpr const char* kName = "uninitialized";
  bool operator==(const Uninitialized&) const = default;
};
struct WaitingForSrcFile {
  static constexpr const char* kName = "waitingForSrcFile";
  // Empty when there is no failure to report. Setting it makes the state unequal to a plain wait,
  // although the case is the same.
  std::optional<AssetUploadError> error;
  auto fields() const { return std::tuple{unionField("error", error)}; }
  bool operator==(const WaitingForSrcFile&) const = default;
};
struct SrcFileLoaded {
  static constexpr const char* kName = "srcFileLoaded";
  std::string srcFilePath;
  AssetUploadFileType srcFileType;
  // Lets a failure be shown while the chosen path and type are kept, so the file need not be
  // picked again.
  std::optional<AssetUploadError> error;
  auto fields() const {
    return std::tuple{unionField("srcFilePath", srcFilePath), unionField("srcFileType", srcFileType),
                      unionField("error", error)};
  }
  bool operator==(const SrcFileLoaded&) const = default;
};
struct Uploading {
  static constexpr const char* kName = "uploading";
  std::string srcFilePath;
  // Starts at 0.0 when not given. It counts in ==, so two uploads of the same file at 0.25 and 0.5
  // are different states.
  double progress = 0.0;
  AssetUploadFileType srcFileType;
  auto fields() const {
    return std::tuple{unionField("srcFilePath", srcFilePath), unionField("progress", progress),
                      unionField("srcFileType", srcFileType)};
  }
  bool operator==(const Uploading&) const = default;
};
// Braced initialisation fills members by position, and the order here is slot uid, type, path,
// whereas SrcFileLoaded begins with the path. The first and last are both strings, so swapping
// them still compiles.
struct SrcUploadComplete {
  static constexpr const char* kName = "srcUploadComplete";
  std::string srcUploadSlotUid;
  AssetUploadFileType srcFileType;
  std::string srcFilePath;
  auto fields() const {
    return std::tuple{unionField("srcUploadSlotUid", srcUploadSlotUid), unionField("srcFileType", srcFileType),
                      unionField("srcFilePath", srcFilePath)};
  }
  bool operator==(const SrcUploadComplete&) const = default;
};
struct Updating {
  static constexpr const char* kName = "updating";
  std::string srcUploadSlotUid;
  AssetUploadFileType srcFileType;
  std::string srcFilePath;
  // The version as it was before the update; it is carried on unchanged in shape into both
  // possible outcomes, Updated and UpdateFailed.
  ComposableVersion oldComposableVersion;
  auto fields() const {
    return std::tuple{unionField("srcUploadSlotUid", srcUploadSlotUid), unionField("srcFileType", srcFileType),
                      unionField("srcFilePath", srcFilePath), unionField("oldComposableVersion", oldComposableVersion)};
  }
  bool operator==(const Updating&) const = default;
};
// Has the same members as Updating, so only the case itself tells success from work in progress.
// The version held is the old one; there is no member for a new one.
struct Updated {
  static constexpr const char* kName = "updated";
  std::string srcUploadSlotUid;
  AssetUploadFileType srcFileType;
  std::string srcFilePath;
  ComposableVersion oldComposableVersion;
  auto fields() const {
    return std::tuple{unionField("srcUploadSlotUid", srcUploadSlotUid), unionField("srcFileType", srcFileType),
                      unionField("srcFilePath", srcFilePath), unionField("oldComposableVersion", oldComposableVersion)};
  }
  bool operator==(const Updated&) const = default;
};
struct UpdateFailed {
  static constexpr const char* kName = "updateFailed";
  std::string srcUploadSlotUid;
  AssetUploadFileType srcFileType;
  std::string srcFilePath;
  ComposableVersion oldComposableVersion;
  // Not optional, unlike the error of the earlier states: this state cannot be built without a
  // reason.
  AssetUpdateError error;
  auto fields() const {
    return std::tuple{unionField("srcUploadSlotUid", srcUploadSlotUid), unionField("srcFileType", srcFileType),
                      unionField("srcFilePath", srcFilePath), unionField("oldComposableVersion", oldComposableVersion),
                      unionField("error", error)};
  }
  bool operator==(const UpdateFailed&) const = default;
};
}  // namespace asset_upload_state

// Exactly one case holds at a time, so a reader gets only the data that belongs to that step, for
// example no progress outside Uploading.
class AssetUploadState
    : public FieldUnion<AssetUploadState, asset_upload_state::Uninitialized, asset_upload_state::WaitingForSrcFile,
                        asset_upload_state::SrcFileLoaded, asset_upload_state::Uploading,
                        asset_upload_state::SrcUploadComplete, asset_upload_state::Updating,
                        asset_upload_state::Updated, asset_upload_state::UpdateFailed> {
 public:
  static constexpr const char* kName = "AssetUploadState";
  using FieldUnion::FieldUnion;
  // Default constructors are not inherited through the using line, so this one is written out. It
  // fixes the starting case as Uninitialized, independent of what the base would do.
  AssetUploadState() : FieldUnion(asset_upload_state::Uninitialized{}) {}
};

}  // namespace vorlane
