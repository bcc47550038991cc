/*
 * Reads the fields common to all behaviours. The generic lambdas are compiled for each
 * alternative, so a new one must declare all four members under these names.
 */
#include "app/data_models/common/load_behaviour.h"

namespace vorlane {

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

}  // namespace vorlane
