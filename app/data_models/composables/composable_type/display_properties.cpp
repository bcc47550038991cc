// What the asset views read of a composable kind: thumbnail, background colour, audio and
// animations.

#include <type_traits>

#include <QColor>

#include "app/data_models/composables/background_colour.h"
#include "app/data_models/composables/composable_type/composable_type.h"

namespace vorlane {

namespace {

// The four known asset kinds share these fields; the unknown one has none.
const AssetTypeCommon* displayAssetCommon(const AssetType& type) {
  // The return type is spelled out so that the branches agree on one pointer type. The pointer
  // leads into the given value and lasts no longer than the kind held there.
  return type.map([](const auto& kind) -> const AssetTypeCommon* {
    // The reference and const are stripped first, because is_base_of is false for a reference
    // type; without that even the known kinds would give null.
    if constexpr (std::is_base_of_v<AssetTypeCommon, std::remove_cvref_t<decltype(kind)>>) return &kind;
    else return nullptr;
  });
}

const AssetType* displayAssetType(const ComposableType& type) {
  // Null for a scene or an unknown kind, which the ComposableType methods below turn into none or
  // false.
  const auto* asset = type.as<AssetComposableType>();
  return asset ? &asset->assetType : nullptr;
}

}  // namespace

std::optional<std::string> AssetType::thumbnailDownloadUrl() const {
  const auto* common = displayAssetCommon(*this);
  return common ? common->thumbnailDownloadUrl : std::nullopt;
}

std::optional<QColor> AssetType::backgroundColor() const {
  const auto* common = displayAssetCommon(*this);
  return common ? backgroundColourFromHex(common->backgroundHex) : std::nullopt;
}

bool AssetType::hasAudio() const {
  const auto* common = displayAssetCommon(*this);
  // Audio is known from the blend generation status, so it reads as false until that is ready.
  const auto* ready = common ? common->blendGenStatus.as<ReadyBlendGenStatus>() : nullptr;
  return ready && ready->audioExists;
}

const std::vector<AssetAnimation>* AssetType::animations() const {
  const auto* common = displayAssetCommon(*this);
  // Animations come from the proxy status instead, so they can be present while hasAudio still
  // waits for its own status.
  const auto* ready = common ? common->proxyStatus.as<ReadyProxyStatus>() : nullptr;
  // Points at the list inside this object without copying it; null means no ready proxy, an empty
  // list a ready one without animations.
  return ready ? &ready->animations : nullptr;
}

bool AssetType::hasAnimations() const {
  const auto* list = animations();
  // Both null and an empty list count as having none.
  return list && !list->empty();
}

std::optional<std::string> ComposableType::thumbnailDownloadUrl() const {
  const auto* asset = displayAssetType(*this);
  return asset ? asset->thumbnailDownloadUrl() : std::nullopt;
}

std::optional<QColor> ComposableType::backgroundColor() const {
  const auto* asset = displayAssetType(*this);
  return asset ? asset->backgroundColor() : std::nullopt;
}

bool ComposableType::hasAudio() const {
  const auto* asset = displayAssetType(*this);
  return asset && asset->hasAudio();
}

bool ComposableType::hasAnimations() const {
  const auto* asset = displayAssetType(*this);
  return asset && asset->hasAnimations();
}

}  // namespace vorlane
