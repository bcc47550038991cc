#pragma once

// A key-value box of JSON records kept in one SQLite file. Entries live in memory, where reads
// and writes take effect at once; writes reach the file in one transaction, on the next turn of
// the loop or at flush(). A file that cannot be opened as a box is moved aside and a new one
// started: the box is a cache only.

#include <QString>
#include <QTimer>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/utils/json.h"

namespace SQLite {
class Database;
}

namespace vorlane {

class BoxStore {
 public:
  // Opens (or makes) the box `name` in the sub-folder `name` of `folder`.
  BoxStore(const QString& folder, const std::string& name);
  ~BoxStore();
  BoxStore(const BoxStore&) = delete;
  BoxStore& operator=(const BoxStore&) = delete;

  const QString& filePath() const { return path_; }
  // The file moved aside at opening, or empty.
  const QString& replacedFile() const { return replaced_; }

  const Json* get(const std::string& key) const;
  void put(const std::string& key, Json value);
  void remove(const std::string& key);
  std::vector<std::string> keys() const;
  std::size_t size() const { return entries_.size(); }

  // Removes every entry, in memory and in the file at once, and shrinks the file.
  void clear();
  // Writes what is pending now.
  void flush();

 private:
  void open();
  void load();
  void scheduleFlush();

  QString path_;
  QString replaced_;
  std::unique_ptr<SQLite::Database> db_;
  std::map<std::string, Json> entries_;
  std::set<std::string> pending_;
  QTimer flushTimer_;
};

}  // namespace vorlane
