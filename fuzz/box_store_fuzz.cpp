// Reading a box store's file, which lies in the user's cache folder where anything may have
// changed it. The first byte says what the rest is: the whole file, or its rows (key and value
// texts, each ended by a zero byte). Whatever the bytes, opening never raises; the entries it gives
// copy and write as a cache read does, and a box written and opened again holds the same entries.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include "app/storage/box_store.h"

namespace {

[[noreturn]] void boxFuzzFault(const std::string& what) {
  std::fprintf(stderr, "box store: %s\n", what.c_str());
  std::abort();
}

const QString& boxFuzzFolder() {
  static int argc = 1;
  static char name[] = "fuzz_box_store";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  static QTemporaryDir folder;
  static const QString path = folder.path();
  return path;
}

void boxFuzzWriteRows(const QString& file, const std::string& rows) {
  SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("CREATE TABLE box (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
  SQLite::Statement insert(db, "INSERT OR REPLACE INTO box (key, value) VALUES (?, ?)");
  std::size_t at = 0;
  while (at < rows.size()) {
    const std::size_t keyEnd = rows.find('\0', at);
    if (keyEnd == std::string::npos) break;
    const std::size_t valueEnd = rows.find('\0', keyEnd + 1);
    const std::string value =
        rows.substr(keyEnd + 1, valueEnd == std::string::npos ? std::string::npos : valueEnd - keyEnd - 1);
    insert.bind(1, rows.substr(at, keyEnd - at));
    insert.bind(2, value);
    insert.exec();
    insert.reset();
    if (valueEnd == std::string::npos) break;
    at = valueEnd + 1;
  }
}

std::map<std::string, std::string> boxFuzzEntries(const vorlane::BoxStore& box) {
  std::map<std::string, std::string> out;
  for (const std::string& key : box.keys()) {
    const vorlane::Json* value = box.get(key);
    if (!value) boxFuzzFault("a listed key without a value: " + key);
    const vorlane::Json copy = *value;
    out[key] = copy.dump();
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QString folder = boxFuzzFolder();
  QDir(folder).removeRecursively();
  QDir().mkpath(QDir(folder).filePath(QStringLiteral("graphql")));
  const QString file = QDir(folder).filePath(QStringLiteral("graphql/graphql.box"));
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    if (data[0] & 1) {
      QFile out(file);
      if (!out.open(QIODevice::WriteOnly) || out.write(rest.data(), static_cast<qint64>(rest.size())) < 0) std::abort();
    } else {
      boxFuzzWriteRows(file, rest);
    }
  } catch (const std::exception&) {
    return 0;  // rows SQLite itself refuses are no box
  }
  std::map<std::string, std::string> first;
  try {
    vorlane::BoxStore box(folder, "graphql");
    first = boxFuzzEntries(box);
    box.put("written", vorlane::Json{{"kept", true}});
    first["written"] = box.get("written")->dump();
  } catch (const std::exception& e) {
    boxFuzzFault(std::string("opening raised: ") + e.what());
  }
  try {
    vorlane::BoxStore again(folder, "graphql");
    if (boxFuzzEntries(again) != first) boxFuzzFault("opened again with other entries");
  } catch (const std::exception& e) {
    boxFuzzFault(std::string("opening again raised: ") + e.what());
  }
  return 0;
}
