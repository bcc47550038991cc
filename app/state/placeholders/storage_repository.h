#pragma once

// Stand-in for the key-value box store of the GraphQL cache (account subsystem), which replaces
// it: the box "graphql" with its keys and stored JSON records.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/utils/json.h"

namespace vorlane {

class StorageRepository {
 public:
  virtual ~StorageRepository() = default;
  virtual std::vector<std::string> graphqlKeys() const = 0;
  virtual Json graphqlRecord(const std::string& key) const = 0;
  virtual void putGraphqlRecord(const std::string& key, Json record) = 0;
  // Removes every entry of the "graphql" box; the box stays open.
  virtual QCoro::Task<> clearAllBoxes() = 0;
};

class MemoryStorageRepository final : public StorageRepository {
 public:
  std::vector<std::string> graphqlKeys() const override;
  Json graphqlRecord(const std::string& key) const override;
  void putGraphqlRecord(const std::string& key, Json record) override { box_[key] = std::move(record); }
  QCoro::Task<> clearAllBoxes() override;

 private:
  std::map<std::string, Json> box_;
};

inline const state::AsyncProvider<std::shared_ptr<StorageRepository>> storageRepositoryProvider(
    "storageRepositoryProvider",
    [](state::Ref&) -> QCoro::Task<std::shared_ptr<StorageRepository>> {
      co_return std::make_shared<MemoryStorageRepository>();
    });

}  // namespace vorlane
