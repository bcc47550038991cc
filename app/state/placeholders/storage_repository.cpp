/*
 * Keeps the box in an ordered map in memory, so the keys come out sorted.
 */
#include "app/state/placeholders/storage_repository.h"

namespace vorlane {

std::vector<std::string> MemoryStorageRepository::graphqlKeys() const {
  std::vector<std::string> keys;
  for (const auto& [k, v] : box_) keys.push_back(k);
  return keys;
}

Json MemoryStorageRepository::graphqlRecord(const std::string& key) const {
  auto it = box_.find(key);
  return it == box_.end() ? Json() : it->second;
}

QCoro::Task<> MemoryStorageRepository::clearAllBoxes() {
  box_.clear();
  // Nothing is awaited; the co_return is what makes this a coroutine.
  co_return;
}

}  // namespace vorlane
