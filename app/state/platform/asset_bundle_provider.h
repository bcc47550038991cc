#pragma once

// The handle of the files shipped with the application.

#include <memory>

#include "app/platform/asset_bundle.h"
#include "app/state/container.h"

namespace vorlane {

inline const state::Provider<std::shared_ptr<AssetBundle>> assetBundleProvider(
    "assetBundleProvider", [](state::Ref&) -> std::shared_ptr<AssetBundle> { return std::make_shared<ResourceAssetBundle>(); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
