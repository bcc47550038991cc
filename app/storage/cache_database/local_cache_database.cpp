#include "app/storage/cache_database/local_cache_database.h"

#include <QDir>

#include <stdexcept>

namespace vorlane {

namespace {

std::unique_ptr<SQLite::Database> openCacheDatabaseFile(const QString& path) {
  auto db = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db->exec("PRAGMA journal_mode=WAL");
  db->exec("PRAGMA synchronous=NORMAL");
  return db;
}

}  // namespace

LocalCacheDatabase::LocalCacheDatabase(const QString& folder)
    : path_(QDir(folder).filePath(QString::fromLatin1(kName))),
      db_(openCacheDatabaseFile(path_)),
      creatorFull_(*db_, *this),
      workspaces_(*db_, *this),
      composableVersions_(*db_, *this),
      composables_(*db_, *this) {
  collections_ = {&workspaces_, &creatorFull_, &composableVersions_, &composables_};
  SQLite::Statement pageSize(*db_, "PRAGMA page_size");
  pageSize.executeStep();
  const std::int64_t pages = kMaxSizeBytes / pageSize.getColumn(0).getInt64();
  db_->exec("PRAGMA max_page_count = " + std::to_string(pages));
  SQLite::Transaction tx(*db_);
  for (auto* c : collections_) c->createSchema();
  tx.commit();
}

LocalCacheDatabase::~LocalCacheDatabase() = default;

void LocalCacheDatabase::writeTxn(const std::function<void()>& action) {
  if (writing_) throw std::logic_error("write transactions do not nest");
  writing_ = true;
  try {
    SQLite::Transaction tx(*db_);
    action();
    tx.commit();
  } catch (...) {
    writing_ = false;
    throw;
  }
  writing_ = false;
}

void LocalCacheDatabase::clearAll() {
  writeTxn([this] {
    for (auto* c : collections_) c->clear();
  });
}

}  // namespace vorlane
