#include "app/data_models/common/load_behaviour.h"

#include "app/utils/text_form.h"

namespace vorlane {

std::string LoadBehaviourWebsockets::toString() const {
  return text::TextForm("LoadBehaviour.websockets")
      .field("alwaysRefresh", alwaysRefresh)
      .field("feedDataSource", vorlane::toString(feedDataSource))
      .field("peekUpdatedAt", peekUpdatedAt)
      .field("skipCacheSet", skipCacheSet)
      .field("minUpdatedAtDifference", minUpdatedAtDifference)
      .str();
}

std::string LoadBehaviourNetworkFirstWebsocketEager::toString() const {
  return text::TextForm("LoadBehaviour.networkFirstWebsocketEager")
      .field("feedDataSource", vorlane::toString(feedDataSource))
      .field("peekUpdatedAt", peekUpdatedAt)
      .field("skipCacheSet", skipCacheSet)
      .field("minUpdatedAtDifference", minUpdatedAtDifference)
      .field("minTimeSinceLoad", minTimeSinceLoad)
      .field("maxCacheAge", maxCacheAge)
      .str();
}

std::string LoadBehaviourCacheFirstNetworkFallback::toString() const {
  return text::TextForm("LoadBehaviour.cacheFirstNetworkFallback")
      .field("feedDataSource", vorlane::toString(feedDataSource))
      .field("peekUpdatedAt", peekUpdatedAt)
      .field("minUpdatedAtDifference", minUpdatedAtDifference)
      .field("maxCacheAge", maxCacheAge)
      .field("skipCacheSet", skipCacheSet)
      .str();
}

DataSource LoadBehaviour::feedDataSource() const {
  return match([](const auto& b) { return b.feedDataSource; });
}
std::optional<Instant> LoadBehaviour::peekUpdatedAt() const {
  return match([](const auto& b) { return b.peekUpdatedAt; });
}
bool LoadBehaviour::skipCacheSet() const {
  return match([](const auto& b) { return b.skipCacheSet; });
}
Duration LoadBehaviour::minUpdatedAtDifference() const {
  return match([](const auto& b) { return b.minUpdatedAtDifference; });
}

std::string LoadBehaviour::toString() const {
  return match([](const auto& b) { return b.toString(); });
}

}  // namespace vorlane
