#pragma once

// The one opened box of the key-value box store that backs the GraphQL cache: "graphql", in its
// sub-folder "graphql" of the box-store folder.

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/utils/json.h"

namespace vorlane {

class BoxStore;

class StorageRepository {
 public:
  virtual ~StorageRepository() = default;
  virtual std::vector<std::string> graphqlKeys() const = 0;
  virtual Json graphqlRecord(const std::string& key) const = 0;
  // The stored record, or null; valid until the entry next changes.
  virtual const Json* findGraphqlRecord(const std::string& key) const = 0;
  virtual void putGraphqlRecord(const std::string& key, Json record) = 0;
  // Removes every entry of the "graphql" box, in memory and on disk at once; the box stays open.
  virtual QCoro::Task<> clearAllBoxes() = 0;
};

class BoxStorageRepository final : public StorageRepository {
 public:
  static constexpr const char* kGraphqlBox = "graphql";

  // Initialises the box store in `folder` and opens the box "graphql".
  explicit BoxStorageRepository(const QString& folder);
  ~BoxStorageRepository() override;

  std::vector<std::string> graphqlKeys() const override;
  Json graphqlRecord(const std::string& key) const override;
  const Json* findGraphqlRecord(const std::string& key) const override;
  void putGraphqlRecord(const std::string& key, Json record) override;
  QCoro::Task<> clearAllBoxes() override;

  BoxStore& box() const { return *box_; }

 private:
  std::unique_ptr<BoxStore> box_;
};

}  // namespace vorlane
