#pragma once

// A storage repository held in memory, for tests of what uses the box rather than the box.

#include <map>
#include <string>
#include <vector>

#include "app/storage/storage_repository.h"

namespace vorlane {

class MemoryStorageRepository final : public StorageRepository {
 public:
  std::vector<std::string> graphqlKeys() const override {
    std::vector<std::string> keys;
    for (const auto& [k, v] : box_) keys.push_back(k);
    return keys;
  }
  Json graphqlRecord(const std::string& key) const override {
    auto it = box_.find(key);
    return it == box_.end() ? Json() : it->second;
  }
  const Json* findGraphqlRecord(const std::string& key) const override {
    auto it = box_.find(key);
    return it == box_.end() ? nullptr : &it->second;
  }
  void putGraphqlRecord(const std::string& key, Json record) override { box_[key] = std::move(record); }
  QCoro::Task<> clearAllBoxes() override {
    box_.clear();
    co_return;
  }

 private:
  std::map<std::string, Json> box_;
};

}  // namespace vorlane
