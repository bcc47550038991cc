#pragma once

// The handle of the files shipped with the application.

#include <memory>

#include "app/platform/asset_bundle.h"
#include "app/state/container.h"

namespace vorlane {

extern const state::Provider<std::shared_ptr<AssetBundle>> assetBundleProvider;

}  // namespace vorlane
