#pragma once

// Puts the compositing blend file shipped with the application into the blend files folder,
// named after its checksum, once per content; add-ons get its path with every take.

#include <string>

#include <QCoro/QCoroTask>

#include "app/state/asset_unpacker/models/asset_unpacker_state.h"
#include "app/state/container.h"

namespace vorlane {

class AssetUnpackerController final : public state::StateHolder<AssetUnpackerState> {
 public:
  static constexpr char kBlendFileName[] = "vorlane_compositing.blend";
  static constexpr char kBlendAsset[] = "assets/blend_files/vorlane_compositing.blend";
  static constexpr char kChecksumAsset[] = "assets/blend_files/vorlane_compositing.blend.checksum";

  // Makes sure the copy exists; its path.
  QCoro::Task<std::string> extractBlenderFile();

 protected:
  AssetUnpackerState build() override;

 private:
  QCoro::Task<> setupAddonBundles();
};

extern const state::NotifierProvider<AssetUnpackerController> assetUnpackerProvider;

}  // namespace vorlane
