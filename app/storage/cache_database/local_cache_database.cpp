#include "app/storage/cache_database/local_cache_database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "app/utils/logging.h"
#include "app/utils/private_files.h"

namespace vorlane {

namespace local_cache {
namespace {

Logger& log() { return Logger::get("local_cache_database"); }

constexpr int kCacheWalCheckpointPages = 8192;
constexpr int kCachePageCacheKiB = 16384;

// Runs a kept statement once and leaves it reset, failed or not.
void execKeptStatement(SQLite::Statement& s) {
  struct ResetAfter {
    SQLite::Statement& s;
    ~ResetAfter() { s.tryReset(); }
  } resetAfter{s};
  s.exec();
}

std::unique_ptr<SQLite::Database> openCacheDatabaseFile(const QString& path) {
  // It holds the account: the user's alone. The journal files take the file's mode as they are made.
  makePrivateFile(path);
  for (const char* suffix : {"-wal", "-shm"}) closeToOthers(path + suffix);
  // One thread uses the connection (its statements and transaction state are unlocked anyway):
  // SQLite's own lock, taken in every call, in every column read of every row, buys nothing.
  auto db = std::make_unique<SQLite::Database>(path.toStdString(),
                                               SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
  // Another container on the file holds its write lock for at most one burst: wait for it.
  db->setBusyTimeout(LocalCacheDatabase::kBusyTimeoutMs);
  db->exec("PRAGMA journal_mode=WAL");
  // In WAL mode a killed process loses nothing committed; only a power cut may lose the last commits.
  db->exec("PRAGMA synchronous=NORMAL");
  // Checkpoints are where the file is synced: one per 32 MiB of log instead of the default 4 MiB
  // spreads that cost over eight times as many puts and writes a page rewritten meanwhile once.
  db->exec("PRAGMA wal_autocheckpoint=" + std::to_string(kCacheWalCheckpointPages));
  db->exec("PRAGMA journal_size_limit=" + std::to_string(kCacheWalCheckpointPages * 4096));
  // A record is about a page: the default 2 MiB of page cache holds fewer than the takes of a large
  // scene, and a query that outgrows it reads every page again from the file.
  db->exec("PRAGMA cache_size=-" + std::to_string(kCachePageCacheKiB));
  // Reads the schema, where a damaged file shows at once.
  db->execAndGet("SELECT COUNT(*) FROM sqlite_master");
  return db;
}

bool cacheFileIsDamaged(const SQLite::Exception& e) {
  const int code = e.getErrorCode() & 0xff;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Renames the file and its WAL companions to "<name>.damaged-<time>", so that nothing is lost and
// a fresh database can take the name.
QString moveDamagedAside(const QString& path) {
  const QString aside = path + ".damaged-" + QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmsszzz");
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const QString from = path + suffix;
    if (!QFile::exists(from)) continue;
    if (!QFile::rename(from, aside + suffix)) {
      throw std::runtime_error("cannot move the damaged cache database " + from.toStdString() + " aside");
    }
  }
  return aside;
}

std::unique_ptr<SQLite::Database> openOrReplaceDamaged(const QString& path, std::optional<QString>& movedAside) {
  try {
    return openCacheDatabaseFile(path);
  } catch (const SQLite::Exception& e) {
    if (!cacheFileIsDamaged(e)) throw;
    log().warning("cache database " + path.toStdString() + " is damaged (" + e.what() + "), starting a fresh one");
  }
  movedAside = moveDamagedAside(path);
  log().warning("damaged cache database moved to " + movedAside->toStdString());
  return openCacheDatabaseFile(path);
}

}  // namespace
}  // namespace local_cache

LocalCacheDatabase::LocalCacheDatabase(const QString& folder, std::int64_t maxSizeBytes)
    : path_(QDir(folder).filePath(QString::fromLatin1(kName))),
      maxSizeBytes_(maxSizeBytes),
      db_(local_cache::openOrReplaceDamaged(path_, movedAside_)),
      composableVersions_(*db_, *this),
      composables_(*db_, *this),
      renders_(*db_, *this),
      takes_(*db_, *this),
      workspaces_(*db_, *this),
      creators_(*db_, *this),
      creatorFull_(*db_, *this) {
  burstTimer_.setSingleShot(true);
  burstTimer_.setInterval(0);
  QObject::connect(&burstTimer_, &QTimer::timeout, [this] {
    try {
      flush();
    } catch (const std::exception& e) {
      local_cache::log().severe(std::string("cache burst commit failed: ") + e.what());
    }
  });
  collections_ = {&composableVersions_, &composables_, &renders_, &takes_, &workspaces_, &creators_, &creatorFull_};
  const std::int64_t pageSize = db_->execAndGet("PRAGMA page_size").getInt64();
  db_->exec("PRAGMA max_page_count = " + std::to_string(std::max<std::int64_t>(1, maxSizeBytes_ / pageSize)));
  SQLite::Transaction tx(*db_);
  for (auto* c : collections_) c->createSchema();
  if (db_->execAndGet("PRAGMA user_version").getInt() < kSqlSchemaVersion) {
    db_->exec("PRAGMA user_version = " + std::to_string(kSqlSchemaVersion));
  }
  tx.commit();
  // IMMEDIATE takes the write lock at the start, so a busy file fails before the action runs.
  begin_ = std::make_unique<SQLite::Statement>(*db_, "BEGIN IMMEDIATE");
  commit_ = std::make_unique<SQLite::Statement>(*db_, "COMMIT");
  rollback_ = std::make_unique<SQLite::Statement>(*db_, "ROLLBACK");
  savepoint_ = std::make_unique<SQLite::Statement>(*db_, "SAVEPOINT burst_write");
  release_ = std::make_unique<SQLite::Statement>(*db_, "RELEASE burst_write");
  rollbackTo_ = std::make_unique<SQLite::Statement>(*db_, "ROLLBACK TO burst_write");
  for (auto* c : collections_) storeOrder_ = std::max(storeOrder_, c->maxStoreOrder());
}

LocalCacheDatabase::~LocalCacheDatabase() {
  try {
    flush();
  } catch (const std::exception& e) {
    local_cache::log().severe(std::string("cache burst commit failed at closing: ") + e.what());
  }
}

std::vector<std::string_view> LocalCacheDatabase::collectionNames() const {
  std::vector<std::string_view> out;
  for (const auto* c : collections_) out.push_back(c->name());
  return out;
}

void LocalCacheDatabase::runTxn(const std::function<void()>& action) {
  if (burstWrites_ > 0) {
    runInBurst(action);
    return;
  }
  // Kept statements: parsing BEGIN and COMMIT anew showed in every one-record put.
  local_cache::execKeptStatement(*begin_);
  writing_ = true;
  try {
    action();
    local_cache::execKeptStatement(*commit_);
  } catch (...) {
    writing_ = false;
    // A failed statement or commit may already have ended the transaction.
    if (sqlite3_get_autocommit(db_->getHandle()) == 0) {
      rollback_->tryExecuteStep();
      rollback_->tryReset();
    }
    throw;
  }
  writing_ = false;
}

void LocalCacheDatabase::runInBurst(const std::function<void()>& action) {
  const bool opening = burstWrites_ == 0;
  if (opening) local_cache::execKeptStatement(*begin_);
  writing_ = true;
  try {
    local_cache::execKeptStatement(*savepoint_);
    action();
    local_cache::execKeptStatement(*release_);
  } catch (...) {
    writing_ = false;
    const bool open = sqlite3_get_autocommit(db_->getHandle()) == 0;
    if (open && !opening) {
      // Undoes this action's writes only; the burst goes on.
      rollbackTo_->tryExecuteStep();
      rollbackTo_->tryReset();
      release_->tryExecuteStep();
      release_->tryReset();
    } else {
      if (open) {
        rollback_->tryExecuteStep();
        rollback_->tryReset();
      }
      // SQLite may end the whole transaction on a failed statement (a full disk): the burst is gone.
      if (!opening) {
        local_cache::log().warning("cache database lost a burst of " + std::to_string(burstWrites_) +
                                   " uncommitted writes");
      }
      burstWrites_ = 0;
      burstTimer_.stop();
    }
    throw;
  }
  writing_ = false;
  ++burstWrites_;
  if (opening) burstTimer_.start();
}

void LocalCacheDatabase::writeTxn(const std::function<void()>& action, Commit commit) {
  if (writing_) throw std::logic_error("write transactions do not nest");
  const auto attempt = [&] {
    if (commit == Commit::endOfTurn) {
      runInBurst(action);
    } else {
      runTxn(action);
    }
  };
  try {
    attempt();
  } catch (const SQLite::Exception& e) {
    if ((e.getErrorCode() & 0xff) != SQLITE_FULL) throw;
    if (diskIsTheLimit()) {
      if (!std::exchange(diskFullSaid_, true)) {
        local_cache::log().severe(std::string("cache database disk full (") + e.what() +
                                  "): writes fail until there is room, no record is dropped for it");
      }
      throw;
    }
    local_cache::log().warning(std::string("cache database full (") + e.what() + "), dropping the oldest records");
    if (!evictLeastRecentlyStored()) throw;
    attempt();
  }
  diskFullSaid_ = false;
  if (burstWrites_ > 0 && (commit == Commit::now || burstWrites_ >= kMaxBurstWrites)) flush();
}

void LocalCacheDatabase::flush() {
  if (burstWrites_ == 0) return;
  burstTimer_.stop();
  const int writes = burstWrites_;
  burstWrites_ = 0;
  try {
    local_cache::execKeptStatement(*commit_);
  } catch (...) {
    if (sqlite3_get_autocommit(db_->getHandle()) == 0) {
      rollback_->tryExecuteStep();
      rollback_->tryReset();
    }
    local_cache::log().warning("cache database lost a burst of " + std::to_string(writes) + " uncommitted writes");
    throw;
  }
}

bool LocalCacheDatabase::evictLeastRecentlyStored() {
  struct Row {
    cache::CollectionBase* collection;
    cache::StoredRow row;
  };
  std::vector<Row> rows;
  for (auto* c : collections_) {
    if (c == &creatorFull_) continue;  // the signed-in account stays
    for (const auto& r : c->storedRows()) rows.push_back(Row{c, r});
  }
  if (rows.empty()) return false;
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.row.storeOrder < b.row.storeOrder; });
  const std::int64_t target = maxSizeBytes_ / 4;
  std::int64_t freed = 0;
  std::size_t dropped = 0;
  runTxn([&] {
    for (const auto& r : rows) {
      if (dropped > 0 && freed >= target) break;
      r.collection->deleteById(r.row.id);
      freed += r.row.bytes;
      ++dropped;
    }
  });
  local_cache::log().info("dropped " + std::to_string(dropped) + " cached records (" + std::to_string(freed) +
                          " bytes of data)");
  return true;
}

bool LocalCacheDatabase::diskIsTheLimit() const {
  struct statvfs disk {};
  if (::statvfs(QFile::encodeName(QFileInfo(path_).absolutePath()).constData(), &disk) != 0) return false;
  const std::int64_t free = static_cast<std::int64_t>(disk.f_bavail) * static_cast<std::int64_t>(disk.f_frsize);
  const std::int64_t pages = db_->execAndGet("PRAGMA page_count").getInt64();
  const std::int64_t pageSize = db_->execAndGet("PRAGMA page_size").getInt64();
  // The nearer limit is the one met.
  return free < maxSizeBytes_ - pages * pageSize;
}

void LocalCacheDatabase::clearAll() {
  writeTxn([this] {
    for (auto* c : collections_) c->clear();
  });
}

}  // namespace vorlane
