/*
 * Binds the asset bundle handle to a ResourceAssetBundle, built without asking any other provider.
 */
#include "app/state/platform/asset_bundle_provider.h"

namespace vorlane {

const state::Provider<std::shared_ptr<AssetBundle>> assetBundleProvider(
    "assetBundleProvider",
    [](state::Ref&) -> std::shared_ptr<AssetBundle> { return std::make_shared<ResourceAssetBundle>(); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
