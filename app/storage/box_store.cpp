#include "app/storage/box_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <SQLiteCpp/SQLiteCpp.h>

#include "app/utils/logging.h"
#include "app/utils/outside_json.h"
#include "app/utils/private_files.h"

namespace vorlane {

namespace box_store {
namespace {

Logger& log() { return Logger::get("box_store"); }

constexpr const char* kBoxSchema =
    "CREATE TABLE IF NOT EXISTS box (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)";

}  // namespace
}  // namespace box_store

BoxStore::BoxStore(const QString& folder, const std::string& name) {
  flushTimer_.setSingleShot(true);
  flushTimer_.setInterval(0);
  QObject::connect(&flushTimer_, &QTimer::timeout, [this] {
    try {
      flush();
    } catch (const std::exception& e) {
      box_store::log().severe(std::string("box write failed: ") + e.what());
    }
  });
  const QString sub = QDir(folder).filePath(QString::fromStdString(name));
  makePrivateFolder(sub);
  path_ = QDir(sub).filePath(QString::fromStdString(name) + QStringLiteral(".box"));
  try {
    open();
  } catch (const std::exception& e) {
    db_.reset();
    entries_.clear();
    replaced_ = path_ + QStringLiteral(".corrupt-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    box_store::log().severe("box " + path_.toStdString() + " cannot be opened (" + e.what() + "), moved aside to " +
                            replaced_.toStdString() + " and started anew");
    QFile::rename(path_, replaced_);
    QFile::remove(path_ + QStringLiteral("-wal"));
    QFile::remove(path_ + QStringLiteral("-shm"));
    open();
  }
}

BoxStore::~BoxStore() {
  try {
    flush();
  } catch (const std::exception& e) {
    box_store::log().severe(std::string("box not written at close: ") + e.what());
  }
}

void BoxStore::open() {
  // Its answers hold signed addresses and the account: the user's alone. The journal files take the
  // file's mode as they are made.
  makePrivateFile(path_);
  for (const char* suffix : {"-wal", "-shm"}) closeToOthers(path_ + suffix);
  db_ = std::make_unique<SQLite::Database>(path_.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  // Read before anything is changed, so that a file moved aside is as it was found.
  db_->exec(box_store::kBoxSchema);
  load();
  db_->exec("PRAGMA journal_mode=WAL");
  db_->exec("PRAGMA synchronous=NORMAL");
}

void BoxStore::load() {
  SQLite::Statement query(*db_, "SELECT key, value FROM box");
  while (query.executeStep()) {
    // Read as outside text: the file may have been changed by anything, and a value nested past
    // what any record holds would exhaust the stack at its first copy.
    Json value = json::parseOrDiscarded(query.getColumn(1).getString());
    if (value.is_discarded()) continue;  // a damaged entry is a miss
    entries_[query.getColumn(0).getString()] = std::move(value);
  }
}

const Json* BoxStore::get(const std::string& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

void BoxStore::put(const std::string& key, Json value) {
  entries_[key] = std::move(value);
  pending_.insert(key);
  scheduleFlush();
}

void BoxStore::remove(const std::string& key) {
  if (entries_.erase(key) == 0) return;
  pending_.insert(key);
  scheduleFlush();
}

std::vector<std::string> BoxStore::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [k, v] : entries_) out.push_back(k);
  return out;
}

void BoxStore::clear() {
  entries_.clear();
  pending_.clear();
  db_->exec("DELETE FROM box");
  db_->exec("VACUUM");
  db_->exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

void BoxStore::scheduleFlush() {
  if (!flushTimer_.isActive()) flushTimer_.start();
}

void BoxStore::flush() {
  flushTimer_.stop();
  if (pending_.empty()) return;
  SQLite::Transaction tx(*db_);
  SQLite::Statement upsert(
      *db_, "INSERT INTO box (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  SQLite::Statement erase(*db_, "DELETE FROM box WHERE key = ?");
  for (const auto& key : pending_) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
      erase.bind(1, key);
      erase.exec();
      erase.reset();
    } else {
      upsert.bind(1, key);
      upsert.bind(2, it->second.dump());
      upsert.exec();
      upsert.reset();
    }
  }
  tx.commit();
  pending_.clear();
}

}  // namespace vorlane
