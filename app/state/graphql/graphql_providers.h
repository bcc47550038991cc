#pragma once

// The handles of the GraphQL client: the endpoint, the box that backs the cache, the normalized
// cache, and the client, rebuilt on every change of the sign-in state.

#include <QUrl>

#include <memory>

#include "app/api/graphql/graphql_client.h"
#include "app/api/graphql/normalized_cache.h"
#include "app/state/container.h"
#include "app/storage/storage_repository.h"

namespace vorlane {

extern const state::Provider<QUrl> graphqlEndpointProvider;
extern const state::AsyncProvider<std::shared_ptr<api::NormalizedCache>> cacheProvider;
extern const state::AsyncProvider<std::shared_ptr<api::GraphqlClient>> clientProvider;

// The cache's view of the storage repository's box.
class StorageCacheStore final : public api::CacheStore {
 public:
  explicit StorageCacheStore(std::shared_ptr<StorageRepository> storage) : storage_(std::move(storage)) {}
  const Json* get(const std::string& key) const override { return storage_->findGraphqlRecord(key); }
  void put(const std::string& key, Json value) override { storage_->putGraphqlRecord(key, std::move(value)); }
  std::vector<std::string> keys() const override { return storage_->graphqlKeys(); }
  void clear() override;

 private:
  std::shared_ptr<StorageRepository> storage_;
};

}  // namespace vorlane
