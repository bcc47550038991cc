/*
 * Supplies the table of source kinds and the form logic that needs more than a one-line body.
 * kind() maps a file type to its table entry, canCreate judges whether the form is complete, and
 * copyWith is the step through which publishForm derives the next state from the current one.
 */
#include "app/state/asset_upload/models/asset_upload_dialog_state.h"

#include <QRegularExpression>
#include <QString>

namespace vorlane {

namespace asset_source_kinds {
const AssetSourceKind kBlender{".blend", gql::GFileClass::asset_blend, "BlenderComposableAssetTypeIn",
                               "blend_src_upload_slot_uid"};
const AssetSourceKind kGlb{".glb", gql::GFileClass::asset_glb, "GltfComposableAssetTypeIn", "gltf_src_upload_slot_uid"};
const AssetSourceKind kUsdz{".usdz", gql::GFileClass::asset_usdz, "UsdzComposableAssetTypeIn",
                            "usdz_src_upload_slot_uid"};
const AssetSourceKind kBlendZip{".zip", gql::GFileClass::asset_blend_zip, "BlendZipComposableAssetTypeIn",
                                "blend_zip_upload_slot_uid"};
}  // namespace asset_source_kinds

// The lambdas spell out a reference as return type; without it each would return a copy instead of
// the shared constant.
const AssetSourceKind& AssetSrcUploadFileType::kind() const {
  return match(
      [](const asset_src_file_type::Blender&) -> const AssetSourceKind& { return asset_source_kinds::kBlender; },
      [](const asset_src_file_type::Glb&) -> const AssetSourceKind& { return asset_source_kinds::kGlb; },
      [](const asset_src_file_type::Usdz&) -> const AssetSourceKind& { return asset_source_kinds::kUsdz; },
      [](const asset_src_file_type::BlendZip&) -> const AssetSourceKind& { return asset_source_kinds::kBlendZip; });
}

bool AssetUploadDialogFormState::canCreate() const {
  if (thumbnailEnabled && !thumbnailUploadState.is<image_upload_state::UploadComplete>()) return false;
  if (!assetSrcUploadState.is<asset_src_state::AssetSrcUploadComplete>()) return false;
  if (!name || name->empty()) return false;
  // The colour matters only together with a thumbnail, so without one the form is complete here.
  if (!thumbnailEnabled) return true;
  // Exactly six digits: "#8E8E93" passes, "#fff" does not.
  static const QRegularExpression sixDigits(QStringLiteral("^#([A-Fa-f0-9]{6})$"));
  // QRegularExpression's "$" also matches before a final line break; the colour must end there.
  return backgroundHex && !backgroundHex->ends_with('\n') &&
         sixDigits.match(QString::fromStdString(*backgroundHex)).hasMatch();
}

// Changes arrive by value, so their contents can be moved out. A change left out keeps the old
// value; one given as none clears an optional field. Each field of the form needs its own line
// here, otherwise a change to it would be dropped silently.
AssetUploadDialogFormState AssetUploadDialogFormState::copyWith(AssetUploadDialogFormChanges c) const {
  AssetUploadDialogFormState out = *this;
  if (c.name.given()) out.name = c.name.take();
  if (c.description.given()) out.description = c.description.take();
  if (c.backgroundHex.given()) out.backgroundHex = c.backgroundHex.take();
  if (c.tags.given()) out.tags = c.tags.take();
  if (c.licenseType.given()) out.licenseType = c.licenseType.take();
  if (c.published.given()) out.published = c.published.take();
  if (c.thumbnailEnabled.given()) out.thumbnailEnabled = c.thumbnailEnabled.take();
  if (c.thumbnailUploadState.given()) out.thumbnailUploadState = c.thumbnailUploadState.take();
  if (c.bannerUploadState.given()) out.bannerUploadState = c.bannerUploadState.take();
  if (c.assetSrcUploadState.given()) out.assetSrcUploadState = c.assetSrcUploadState.take();
  if (c.composableCreationState.given()) out.composableCreationState = c.composableCreationState.take();
  return out;
}

std::uint32_t AssetUploadDialogFormState::hash() const { return fieldsHash(0, *this); }

std::string AssetUploadDialogFormState::toString() const { return fieldsText("AssetUploadDialogFormState", *this); }

}  // namespace vorlane
