/*
 * Models the form as tagged unions: a small struct per state, and over each group a FieldUnion
 * class whose factories build the alternatives. A source goes from waiting through uploading to
 * complete and falls back to waiting or loaded with an error; the thumbnail and the creation
 * request follow a similar path. AssetUploadDialogFormState gathers them all, and copyWith applies
 * an AssetUploadDialogFormChanges to a copy of it. States with data list their members by name in
 * fields(), which has to be kept in step by hand, while the defaulted comparison picks up new
 * members by itself.
 */
#pragma once

// What the new-asset dialog's holder publishes: the form, the progress of the source file, of the
// thumbnail and of the creation request. Values only; nothing is stored or sent as it stands.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/data_models/composables/composable_status.h"
#include "app/utils/field_union.h"
#include "app/utils/instant.h"
#include "gql/schema/file_class.h"

namespace vorlane {

// What a kind of asset source is sent as: the slot's file class, the asset type key of the
// creation request and the field of the asset type input that carries the slot's uid.
struct AssetSourceKind {
  // Includes the leading dot; the blendZip kind uses plain ".zip".
  const char* extension;
  // Passed with the file path when the upload slot is requested.
  gql::GFileClass fileClass;
  // Turned into a key by GComposableAssetTypeInKey::valueOf when the creation request is built, so
  // it must be spelled like one of that type's names.
  const char* assetTypeKey;
  // Repeats one of the names in kAssetSourceSlotFields. The dialog picks the setter by file type
  // in setDialogSourceSlot and not through this text, so both have to agree.
  const char* slotField;
};
namespace asset_source_kinds {
// Defined once in the source file, so kind() can hand out references that do not depend on the
// file type object they were asked from.
extern const AssetSourceKind kBlender;
extern const AssetSourceKind kGlb;
extern const AssetSourceKind kUsdz;
extern const AssetSourceKind kBlendZip;
}  // namespace asset_source_kinds
// The four slot fields of an asset type input, in the order requests list them.
inline constexpr const char* kAssetSourceSlotFields[] = {"blend_src_upload_slot_uid", "gltf_src_upload_slot_uid",
                                                         "usdz_src_upload_slot_uid", "blend_zip_upload_slot_uid"};

// ---------------------------------------------------------------------------------------------

namespace asset_src_file_type {
// An empty tag: the alternative alone carries the meaning, so two values of it are equal.
struct Blender {
  static constexpr const char* kName = "blender";
  bool operator==(const Blender&) const = default;
};
struct Glb {
  static constexpr const char* kName = "glb";
  bool operator==(const Glb&) const = default;
};
struct Usdz {
  static constexpr const char* kName = "usdz";
  bool operator==(const Usdz&) const = default;
};
struct BlendZip {
  static constexpr const char* kName = "blendZip";
  bool operator==(const BlendZip&) const = default;
};
}  // namespace asset_src_file_type

// Stores only which type was chosen; extension, file class and request names are looked up through
// kind(). A fifth alternative would need a branch in each match() over this union.
class AssetSrcUploadFileType
    : public FieldUnion<AssetSrcUploadFileType, asset_src_file_type::Blender, asset_src_file_type::Glb,
                        asset_src_file_type::Usdz, asset_src_file_type::BlendZip> {
 public:
  static constexpr const char* kName = "AssetSrcUploadFileType";
  using FieldUnion::FieldUnion;
  // The tag converts to the union through the inherited constructors, as in the other factories
  // below.
  static AssetSrcUploadFileType blender() { return asset_src_file_type::Blender{}; }
  static AssetSrcUploadFileType glb() { return asset_src_file_type::Glb{}; }
  static AssetSrcUploadFileType usdz() { return asset_src_file_type::Usdz{}; }
  static AssetSrcUploadFileType blendZip() { return asset_src_file_type::BlendZip{}; }
  const AssetSourceKind& kind() const;
};

// ---------------------------------------------------------------------------------------------

namespace asset_src_upload_error {
struct SrcUploadFailure {
  static constexpr const char* kName = "srcUploadFailure";
  std::string message;
  // Takes part in the comparison, so the same message at two different times makes two unequal
  // errors and a repeated failure can be told from the first.
  Instant timestamp;
  auto fields() const { return std::tuple{unionField("message", message), unionField("timestamp", timestamp)}; }
  bool operator==(const SrcUploadFailure&) const = default;
};
}  // namespace asset_src_upload_error

// A union with a single alternative, which gives the error the same form as the states that hold
// it.
class AssetSrcUploadError : public FieldUnion<AssetSrcUploadError, asset_src_upload_error::SrcUploadFailure> {
 public:
  static constexpr const char* kName = "AssetSrcUploadError";
  using FieldUnion::FieldUnion;
  static AssetSrcUploadError srcUploadFailure(std::string message, Instant timestamp) {
    return asset_src_upload_error::SrcUploadFailure{std::move(message), timestamp};
  }
  // Dereferences the result of as() unchecked, which holds while SrcUploadFailure is the only
  // alternative. Adding another one means adding a check here.
  const std::string& message() const { return as<asset_src_upload_error::SrcUploadFailure>()->message; }
};

// ---------------------------------------------------------------------------------------------

namespace asset_src_state {
// The starting state, and the one after a cancel. An error says why the previous source went, for
// example "Upload was cancelled".
struct WaitingForAssetSrcFile {
  static constexpr const char* kName = "waitingForAssetSrcFile";
  std::optional<AssetSrcUploadError> error;
  auto fields() const { return std::tuple{unionField("error", error)}; }
  bool operator==(const WaitingForAssetSrcFile&) const = default;
};
// The error decides what updateAssetState does with this state: without one the upload starts,
// with one the state is just stored, as a failed upload whose file is still known.
struct AssetSrcLoaded {
  static constexpr const char* kName = "assetSrcLoaded";
  std::string srcFilePath;
  AssetSrcUploadFileType srcFileType;
  std::optional<AssetSrcUploadError> error;
  auto fields() const {
    return std::tuple{unionField("srcFilePath", srcFilePath), unionField("srcFileType", srcFileType),
                      unionField("error", error)};
  }
  bool operator==(const AssetSrcLoaded&) const = default;
};
struct AssetSrcUploading {
  static constexpr const char* kName = "assetSrcUploading";
  // Empty until the uploader has reported a slot, so a reader must not take it for a usable uid
  // during the first moments of an upload.
  std::string srcUploadSlotUid;
  std::string srcFilePath;
  AssetSrcUploadFileType srcFileType;
  // Left empty by the assetSrcUploading factory; failures are published as one of the two states
  // above instead.
  std::optional<AssetSrcUploadError> error;
  double progress = 0.0;
  auto fields() const {
    return std::tuple{unionField("srcUploadSlotUid", srcUploadSlotUid), unionField("srcFilePath", srcFilePath),
                      unionField("srcFileType", srcFileType), unionField("error", error),
                      unionField("progress", progress)};
  }
  bool operator==(const AssetSrcUploading&) const = default;
};
// The one source state that creation accepts: the slot uid and the file type of the request are
// taken from here.
struct AssetSrcUploadComplete {
  static constexpr const char* kName = "assetSrcUploadComplete";
  std::string srcUploadSlotUid;
  std::string srcFilePath;
  AssetSrcUploadFileType srcFileType;
  std::optional<AssetSrcUploadError> error;
  auto fields() const {
    return std::tuple{unionField("srcUploadSlotUid", srcUploadSlotUid), unionField("srcFilePath", srcFilePath),
                      unionField("srcFileType", srcFileType), unionField("error", error)};
  }
  bool operator==(const AssetSrcUploadComplete&) const = default;
};
}  // namespace asset_src_state

// The factories limit what a state starts with: through them, only waiting and loaded can be given
// an error.
class AssetSrcUploadState
    : public FieldUnion<AssetSrcUploadState, asset_src_state::WaitingForAssetSrcFile, asset_src_state::AssetSrcLoaded,
                        asset_src_state::AssetSrcUploading, asset_src_state::AssetSrcUploadComplete> {
 public:
  static constexpr const char* kName = "AssetSrcUploadState";
  using FieldUnion::FieldUnion;
  // Called without an argument, it clears the source and any earlier error with it.
  static AssetSrcUploadState waitingForAssetSrcFile(std::optional<AssetSrcUploadError> error = std::nullopt) {
    return asset_src_state::WaitingForAssetSrcFile{std::move(error)};
  }
  static AssetSrcUploadState assetSrcLoaded(std::string path, AssetSrcUploadFileType type,
                                            std::optional<AssetSrcUploadError> error = std::nullopt) {
    return asset_src_state::AssetSrcLoaded{std::move(path), std::move(type), std::move(error)};
  }
  static AssetSrcUploadState assetSrcUploading(std::string slotUid, std::string path, AssetSrcUploadFileType type,
                                               double progress) {
    return asset_src_state::AssetSrcUploading{std::move(slotUid), std::move(path), std::move(type), std::nullopt,
                                              progress};
  }
  static AssetSrcUploadState assetSrcUploadComplete(std::string slotUid, std::string path,
                                                    AssetSrcUploadFileType type) {
    return asset_src_state::AssetSrcUploadComplete{std::move(slotUid), std::move(path), std::move(type), std::nullopt};
  }
};

// ---------------------------------------------------------------------------------------------

namespace image_upload_state {
struct Waiting {
  static constexpr const char* kName = "waiting";
  bool operator==(const Waiting&) const = default;
};
// Published by updateThumbnail before the upload coroutine is called; it carries no path.
struct Loading {
  static constexpr const char* kName = "loading";
  bool operator==(const Loading&) const = default;
};
// Where a failed thumbnail upload ends: the path is kept, with the reason as plain text.
struct FileLoaded {
  static constexpr const char* kName = "fileLoaded";
  std::string thumbnailFilePath;
  std::optional<std::string> error;
  // The fileLoaded factory leaves this empty, so two failures of one file with the same text
  // compare equal.
  std::optional<Instant> errorTimestamp;
  auto fields() const {
    return std::tuple{unionField("thumbnailFilePath", thumbnailFilePath), unionField("error", error),
                      unionField("errorTimestamp", errorTimestamp)};
  }
  bool operator==(const FileLoaded&) const = default;
};
struct Uploading {
  static constexpr const char* kName = "uploading";
  std::string thumbnailFilePath;
  double progress = 0.0;
  auto fields() const {
    return std::tuple{unionField("thumbnailFilePath", thumbnailFilePath), unionField("progress", progress)};
  }
  bool operator==(const Uploading&) const = default;
};
// With the thumbnail switch on, both canCreate and the creation itself insist on this state.
struct UploadComplete {
  static constexpr const char* kName = "uploadComplete";
  std::string thumbnailFilePath;
  // Stands for the uploaded image in the creation request; the local path is not sent.
  std::string uploadSlotUid;
  auto fields() const {
    return std::tuple{unionField("thumbnailFilePath", thumbnailFilePath), unionField("uploadSlotUid", uploadSlotUid)};
  }
  bool operator==(const UploadComplete&) const = default;
};
}  // namespace image_upload_state

// Used for the thumbnail and for the banner of the form, each with a value of its own.
class ImageUploadState : public FieldUnion<ImageUploadState, image_upload_state::Waiting, image_upload_state::Loading,
                                           image_upload_state::FileLoaded, image_upload_state::Uploading,
                                           image_upload_state::UploadComplete> {
 public:
  static constexpr const char* kName = "ImageUploadState";
  using FieldUnion::FieldUnion;
  static ImageUploadState waiting() { return image_upload_state::Waiting{}; }
  static ImageUploadState loading() { return image_upload_state::Loading{}; }
  static ImageUploadState fileLoaded(std::string path, std::optional<std::string> error = std::nullopt) {
    return image_upload_state::FileLoaded{std::move(path), std::move(error), std::nullopt};
  }
  static ImageUploadState uploading(std::string path, double progress) {
    return image_upload_state::Uploading{std::move(path), progress};
  }
  static ImageUploadState uploadComplete(std::string path, std::string slotUid) {
    return image_upload_state::UploadComplete{std::move(path), std::move(slotUid)};
  }
};

// ---------------------------------------------------------------------------------------------

namespace creating_composable_error {
struct AssetCreationFailed {
  static constexpr const char* kName = "assetCreationFailed";
  // The backend's message or the fallback text, the same that is thrown as AssetCreationError.
  std::string message;
  Instant timestamp;
  auto fields() const { return std::tuple{unionField("message", message), unionField("timestamp", timestamp)}; }
  bool operator==(const AssetCreationFailed&) const = default;
};
}  // namespace creating_composable_error

class CreatingComposableError
    : public FieldUnion<CreatingComposableError, creating_composable_error::AssetCreationFailed> {
 public:
  static constexpr const char* kName = "CreatingComposableError";
  using FieldUnion::FieldUnion;
  static CreatingComposableError assetCreationFailed(std::string message, Instant timestamp) {
    return creating_composable_error::AssetCreationFailed{std::move(message), timestamp};
  }
};

namespace composable_creation_state {
struct WaitingForComposableCreation {
  static constexpr const char* kName = "waitingForComposableCreation";
  bool operator==(const WaitingForComposableCreation&) const = default;
};
// What the request was built from, copied when creation starts, so later edits of the form do not
// show up here.
struct CreatingComposable {
  static constexpr const char* kName = "creatingComposable";
  std::string srcUploadSlotUid;
  // May hold a uid although the thumbnail switch is off, in which case the request leaves it out.
  std::optional<std::string> thumbnailUploadSlotUid;
  std::string name;
  std::string description;
  std::optional<std::string> backgroundHex;
  std::optional<std::string> bannerUploadSlotUid;
  std::optional<std::vector<std::string>> tags;
  // An initial value that lets the struct be built empty and filled field by field;
  // createDialogComposable sets the chosen type before it publishes.
  AssetSrcUploadFileType srcFileType = AssetSrcUploadFileType::blender();
  std::optional<CreatingComposableError> error;
  auto fields() const {
    return std::tuple{unionField("srcUploadSlotUid", srcUploadSlotUid),
                      unionField("thumbnailUploadSlotUid", thumbnailUploadSlotUid),
                      unionField("name", name),
                      unionField("description", description),
                      unionField("backgroundHex", backgroundHex),
                      unionField("bannerUploadSlotUid", bannerUploadSlotUid),
                      unionField("tags", tags),
                      unionField("srcFileType", srcFileType),
                      unionField("error", error)};
  }
  bool operator==(const CreatingComposable&) const = default;
};
// The end of a request, whether it succeeded or not. It is initialized by position in
// createDialogComposable, so moving a member means changing the list there too; srcFileType comes
// second here, unlike in CreatingComposable.
struct CreatedComposable {
  static constexpr const char* kName = "createdComposable";
  std::string srcUploadSlotUid;
  AssetSrcUploadFileType srcFileType = AssetSrcUploadFileType::blender();
  std::optional<std::string> thumbnailUploadSlotUid;
  std::string name;
  std::string description;
  std::optional<std::string> backgroundHex;
  std::optional<std::string> bannerUploadSlotUid;
  // Set on success, as error is on failure. Check which of the two is present before treating the
  // asset as created.
  std::optional<std::string> composableUid;
  std::optional<CreatingComposableError> error;
  auto fields() const {
    return std::tuple{unionField("srcUploadSlotUid", srcUploadSlotUid),
                      unionField("srcFileType", srcFileType),
                      unionField("thumbnailUploadSlotUid", thumbnailUploadSlotUid),
                      unionField("name", name),
                      unionField("description", description),
                      unionField("backgroundHex", backgroundHex),
                      unionField("bannerUploadSlotUid", bannerUploadSlotUid),
                      unionField("composableUid", composableUid),
                      unionField("error", error)};
  }
  bool operator==(const CreatedComposable&) const = default;
};
}  // namespace composable_creation_state

// Starts as waiting, becomes creating once the form has passed its checks, and ends as created
// with a uid or an error. resetState brings it back to waiting.
class ComposableCreationState
    : public FieldUnion<ComposableCreationState, composable_creation_state::WaitingForComposableCreation,
                        composable_creation_state::CreatingComposable, composable_creation_state::CreatedComposable> {
 public:
  static constexpr const char* kName = "ComposableCreationState";
  using FieldUnion::FieldUnion;
  static ComposableCreationState waitingForComposableCreation() {
    return composable_creation_state::WaitingForComposableCreation{};
  }
};

// ---------------------------------------------------------------------------------------------

// A field of copyWith: left out, or given (possibly as none, to clear an optional field).
template <class T>
class AssetFormChange {
 public:
  // Stands for a field left out: given() is false and copyWith keeps the old value.
  AssetFormChange() = default;
  // Implicit, so that a plain value can be written in the braces, as in {.thumbnailEnabled =
  // true}. The second condition keeps this template from taking over copies and moves of
  // AssetFormChange itself.
  template <class U>
  requires std::is_constructible_v<T, U&&> &&
      (!std::same_as<std::remove_cvref_t<U>, AssetFormChange>)AssetFormChange(U&& v) {
    // Builds T in place. If T is an optional string, passing std::nullopt makes a change that is
    // given but holds none, which clears the field.
    value_.emplace(std::forward<U>(v));
  }
  bool given() const { return value_.has_value(); }
  // Call it once and only after given(): the value is dereferenced unchecked and moved out, while
  // given() goes on returning true.
  T take() { return std::move(*value_); }

 private:
  // The outer optional records whether a change was given; when T is an optional too, its own
  // empty state is kept inside.
  std::optional<T> value_;
};

struct AssetUploadDialogFormState;

// Has an entry for each form field. Callers name just the fields they change, in the order
// declared here, as designated initializers require. A new form field needs an entry here and a
// line in copyWith.
struct AssetUploadDialogFormChanges {
  AssetFormChange<std::optional<std::string>> name{};
  AssetFormChange<std::optional<std::string>> description{};
  AssetFormChange<std::optional<std::string>> backgroundHex{};
  AssetFormChange<std::optional<std::vector<std::string>>> tags{};
  AssetFormChange<std::optional<ComposableLicense>> licenseType{};
  AssetFormChange<bool> published{};
  AssetFormChange<bool> thumbnailEnabled{};
  AssetFormChange<ImageUploadState> thumbnailUploadState{};
  AssetFormChange<ImageUploadState> bannerUploadState{};
  AssetFormChange<AssetSrcUploadState> assetSrcUploadState{};
  AssetFormChange<ComposableCreationState> composableCreationState{};
};

// One complete snapshot of the form; the defaults describe it before any input. publishForm
// replaces the snapshot by a changed copy instead of editing it in place.
struct AssetUploadDialogFormState {
  // None until a name is entered. An empty string counts as given, so canCreate tests for both.
  std::optional<std::string> name;
  std::optional<std::string> description;
  // Stored as entered, valid or not; the format is judged only in canCreate and on creation.
  std::optional<std::string> backgroundHex;
  std::optional<std::vector<std::string>> tags;
  std::optional<ComposableLicense> licenseType;
  bool published = false;
  // While this is off, neither the thumbnail nor the colour is required or sent.
  bool thumbnailEnabled = false;
  ImageUploadState thumbnailUploadState = ImageUploadState::waiting();
  ImageUploadState bannerUploadState = ImageUploadState::waiting();
  AssetSrcUploadState assetSrcUploadState = AssetSrcUploadState::waitingForAssetSrcFile();
  ComposableCreationState composableCreationState = ComposableCreationState::waitingForComposableCreation();

  // Whether the dialog enables "Create Asset".
  bool canCreate() const;
  // Leaves this object untouched. A change that gives only a name carries the other ten fields
  // over as they are.
  AssetUploadDialogFormState copyWith(AssetUploadDialogFormChanges changes) const;

  // A member left out of this list would still count in operator== but be missing from the named
  // fields.
  auto fields() const {
    return std::tuple{unionField("name", name),
                      unionField("description", description),
                      unionField("backgroundHex", backgroundHex),
                      unionField("tags", tags),
                      unionField("licenseType", licenseType),
                      unionField("published", published),
                      unionField("thumbnailEnabled", thumbnailEnabled),
                      unionField("thumbnailUploadState", thumbnailUploadState),
                      unionField("bannerUploadState", bannerUploadState),
                      unionField("assetSrcUploadState", assetSrcUploadState),
                      unionField("composableCreationState", composableCreationState)};
  }
  bool operator==(const AssetUploadDialogFormState&) const = default;
  std::uint32_t hash() const;
  std::string toString() const;
};

}  // namespace vorlane
