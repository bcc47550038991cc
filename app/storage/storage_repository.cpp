/*
 * Keeps GraphQL cache records by passing each call on to one BoxStore, created in the constructor
 * and owned until destruction.
 */
#include "app/storage/storage_repository.h"

#include "app/storage/box_store.h"
#include "app/utils/logging.h"

namespace vorlane {

BoxStorageRepository::BoxStorageRepository(const QString& folder) {
  Logger& log = Logger::get("storage_repository");
  log.finer("initializing storage repository @ " + folder.toStdString());
  box_ = std::make_unique<BoxStore>(folder, kGraphqlBox);
  log.finer("storage repository initialized");
}

// Defined here because unique_ptr needs the complete BoxStore to delete it.
BoxStorageRepository::~BoxStorageRepository() = default;

std::vector<std::string> BoxStorageRepository::graphqlKeys() const { return box_->keys(); }

// Returns a copy, which later changes to the entry don't touch; a missing key gives a
// default-constructed Json.
Json BoxStorageRepository::graphqlRecord(const std::string& key) const {
  const Json* record = box_->get(key);
  return record ? *record : Json();
}

const Json* BoxStorageRepository::findGraphqlRecord(const std::string& key) const { return box_->get(key); }

void BoxStorageRepository::putGraphqlRecord(const std::string& key, Json record) { box_->put(key, std::move(record)); }

QCoro::Task<> BoxStorageRepository::clearAllBoxes() {
  box_->clear();
  co_return;
}

}  // namespace vorlane
