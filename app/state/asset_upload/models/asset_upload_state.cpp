/*
 * Chooses an asset's source kind from a file name alone. The name is cut down to its extension,
 * mapped to one union case, and that case to a shared AssetSourceKind constant.
 */
#include "app/state/asset_upload/models/asset_upload_state.h"

namespace vorlane {

std::string assetFileExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string segment = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = segment.rfind('.');
  // ".glb" alone gives an empty result, as does "a.b/model", whose only dot is in the directory
  // part.
  if (dot == std::string::npos || dot == 0) return {};
  return segment.substr(dot);
}

std::optional<AssetUploadFileType> AssetUploadFileType::fromFileName(const std::string& pathOrName) {
  // As written: "model.GLB" is no model.
  const std::string extension = assetFileExtension(pathOrName);
  if (extension == ".glb") return glb();
  if (extension == ".blend") return blender();
  if (extension == ".zip") return blendZip();
  if (extension == ".usdz") return usdz();
  return std::nullopt;
}

const AssetSourceKind& AssetUploadFileType::kind() const {
  // The return types are spelled out because a lambda would otherwise return a copy, leaving
  // kind() with a dangling reference.
  return match(
      [](const asset_upload_file_type::Blender&) -> const AssetSourceKind& { return asset_source_kinds::kBlender; },
      [](const asset_upload_file_type::Glb&) -> const AssetSourceKind& { return asset_source_kinds::kGlb; },
      [](const asset_upload_file_type::Usdz&) -> const AssetSourceKind& { return asset_source_kinds::kUsdz; },
      [](const asset_upload_file_type::BlendZip&) -> const AssetSourceKind& { return asset_source_kinds::kBlendZip; });
}

}  // namespace vorlane
