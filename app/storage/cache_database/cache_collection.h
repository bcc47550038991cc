#pragma once

// One collection of the local cache database: a table keyed by the record's 64-bit `id`, with a
// typed column per listed field. A wrapper lists its fields once:
//
//   struct WorkspaceWrapper {
//     std::int64_t id = 0;
//     std::string uid;
//     ...
//     static constexpr std::string_view kCollection = "WorkspaceWrapper";
//     static constexpr auto columns() {
//       return std::tuple{cache::column("uid", &WorkspaceWrapper::uid, cache::Index::uniqueHash), ...};
//     }
//   };
//
// and the list gives the table, its indexes, get, put (the whole record replaced), delete and
// lookups by a field. Every value is bound as a statement parameter. A wrapper with fields derived
// from others gives `static void derive(W&)`, which every put runs (and may refuse by raising).
//
// Each row also carries the hidden column "_storeOrder", the database's count of puts when the row
// was last written, so that a full cache can drop its least recently stored rows.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>

#include "app/utils/instant.h"

namespace vorlane::cache {

enum class Index { none, hash, value, uniqueHash };

template <typename W, typename M>
struct Column {
  std::string_view name;
  M W::*member;
  Index index;
};

template <typename W, typename M>
constexpr Column<W, M> column(std::string_view name, M W::*member, Index index = Index::none) {
  return Column<W, M>{name, member, index};
}

// A value index over several columns, for a lookup that tests them together: its rows come in
// id order (SQLite keeps the id last in every index), so such a lookup reads only the rows it gives
// and sorts nothing. A wrapper lists them in `static constexpr auto indexes()`, a tuple.
template <std::size_t N>
struct CompositeIndex {
  std::array<std::string_view, N> columns;
};

template <typename... S>
constexpr CompositeIndex<sizeof...(S)> compositeIndex(S... columns) {
  return CompositeIndex<sizeof...(S)>{{std::string_view(columns)...}};
}

// Column types: integers, texts and instants (UTC microseconds), each required or optional. A
// row's columns are read with one call each where the value tells NULL apart (a text's pointer);
// an integer asks its type only when it reads 0, which is what NULL reads as.
template <typename M>
struct ColumnType;
template <>
struct ColumnType<std::int64_t> {
  static constexpr const char* kSql = "INTEGER NOT NULL DEFAULT -9223372036854775808";
  static void bind(SQLite::Statement& s, int i, std::int64_t v) { s.bind(i, v); }
  static std::optional<std::int64_t> readIfSet(const SQLite::Column& c) {
    const auto v = static_cast<std::int64_t>(c.getInt64());
    if (v == 0 && c.isNull()) return std::nullopt;
    return v;
  }
  static std::int64_t read(const SQLite::Column& c) {
    return readIfSet(c).value_or(std::numeric_limits<std::int64_t>::min());
  }
};
template <>
struct ColumnType<std::string> {
  static constexpr const char* kSql = "TEXT NOT NULL DEFAULT ''";
  static void bind(SQLite::Statement& s, int i, const std::string& v) { s.bind(i, v); }
  static std::optional<std::string> readIfSet(const SQLite::Column& c) {
    const char* text = c.getText(nullptr);
    if (!text) return std::nullopt;
    return std::string(text, static_cast<std::size_t>(c.getBytes()));
  }
  static std::string read(const SQLite::Column& c) { return readIfSet(c).value_or(std::string()); }
};
template <>
struct ColumnType<Instant> {
  static constexpr const char* kSql = "INTEGER NOT NULL DEFAULT 0";
  static void bind(SQLite::Statement& s, int i, Instant v) { s.bind(i, v.micros()); }
  static std::optional<Instant> readIfSet(const SQLite::Column& c) {
    const auto v = static_cast<std::int64_t>(c.getInt64());
    if (v == 0 && c.isNull()) return std::nullopt;
    return Instant::fromMicros(v);
  }
  static Instant read(const SQLite::Column& c) { return readIfSet(c).value_or(Instant()); }
};
template <typename T>
struct ColumnType<std::optional<T>> {
  static constexpr const char* kSql = std::is_same_v<T, std::string> ? "TEXT" : "INTEGER";
  static void bind(SQLite::Statement& s, int i, const std::optional<T>& v) {
    if (v) {
      ColumnType<T>::bind(s, i, *v);
    } else {
      s.bind(i);
    }
  }
  static std::optional<T> read(const SQLite::Column& c) { return ColumnType<T>::readIfSet(c); }
};

inline constexpr const char* kStoreOrderColumn = "_storeOrder";

// One stored row as eviction sees it.
struct StoredRow {
  std::int64_t id = 0;
  std::int64_t storeOrder = 0;
  std::int64_t bytes = 0;
};

// What the database keeps of every collection, whatever its record type.
class CollectionBase {
 public:
  virtual ~CollectionBase() = default;
  virtual std::string_view name() const = 0;
  // Creates the table, the columns a stored table lacks and the indexes; stored records remain.
  virtual void createSchema() = 0;
  virtual void clear() = 0;
  // The highest store order of its rows, 0 when empty.
  virtual std::int64_t maxStoreOrder() const = 0;
  virtual std::vector<StoredRow> storedRows() const = 0;
  virtual bool deleteById(std::int64_t id) = 0;
};

// The database's write-transaction state, which puts and deletes check, and its count of puts.
class WriteGate {
 public:
  virtual ~WriteGate() = default;
  virtual bool inWriteTransaction() const = 0;
  virtual std::int64_t nextStoreOrder() = 0;
};

template <typename W>
constexpr bool hasUniqueColumn(std::string_view name) {
  return std::apply([&](const auto&... c) { return ((c.name == name && c.index == Index::uniqueHash) || ...); },
                    W::columns());
}

// One condition of `findAll`: the field equals the value exactly.
template <typename W, typename M>
struct EqualTo {
  M W::*member;
  M value;
};
template <typename W, typename M>
EqualTo<W, M> equalTo(M W::*member, M value) {
  return EqualTo<W, M>{member, std::move(value)};
}

template <typename W>
class CacheCollection final : public CollectionBase {
 public:
  CacheCollection(SQLite::Database& db, WriteGate& gate) : db_(db), gate_(gate) {}

  std::string_view name() const override { return W::kCollection; }

  void createSchema() override {
    const std::string table(W::kCollection);
    std::string sql = "CREATE TABLE IF NOT EXISTS \"" + table + "\" (id INTEGER PRIMARY KEY NOT NULL";
    forEachColumn([&](const auto& c) { sql += ", \"" + std::string(c.name) + "\" " + sqlTypeOf(c); });
    db_.exec(sql + ", \"" + kStoreOrderColumn + "\" INTEGER NOT NULL DEFAULT 0)");
    std::vector<std::string> present;
    SQLite::Statement info(db_, "SELECT name FROM pragma_table_info(?)");
    info.bind(1, table);
    while (info.executeStep()) present.push_back(info.getColumn(0).getString());
    forEachColumn([&](const auto& c) {
      const std::string name(c.name);
      if (std::find(present.begin(), present.end(), name) == present.end()) {
        db_.exec("ALTER TABLE \"" + table + "\" ADD COLUMN \"" + name + "\" " + sqlTypeOf(c));
      }
      if (c.index == Index::none) return;
      const char* unique = c.index == Index::uniqueHash ? "UNIQUE " : "";
      db_.exec(std::string("CREATE ") + unique + "INDEX IF NOT EXISTS \"" + table + "_" + name + "\" ON \"" + table +
               "\" (\"" + name + "\")");
    });
    if constexpr (requires { W::indexes(); }) {
      std::apply(
          [&](const auto&... index) {
            (
                [&](const auto& ix) {
                  std::string name = table, columns;
                  for (std::string_view c : ix.columns) {
                    name += "_" + std::string(c);
                    columns += (columns.empty() ? "\"" : ", \"") + std::string(c) + "\"";
                  }
                  db_.exec("CREATE INDEX IF NOT EXISTS \"" + name + "\" ON \"" + table + "\" (" + columns + ")");
                }(index),
                ...);
          },
          W::indexes());
    }
    if (std::find(present.begin(), present.end(), kStoreOrderColumn) == present.end()) {
      db_.exec("ALTER TABLE \"" + table + "\" ADD COLUMN \"" + kStoreOrderColumn + "\" INTEGER NOT NULL DEFAULT 0");
    }
    db_.exec("CREATE INDEX IF NOT EXISTS \"" + table + "__storeOrder\" ON \"" + table + "\" (\"" + kStoreOrderColumn +
             "\")");
  }

  std::optional<W> get(std::int64_t id) const {
    Reset q(statement("get", [] { return selectSql() + " WHERE id = ?"; }));
    q->bind(1, id);
    return readOne(*q);
  }

  // The record whose field equals `value` exactly; for fields with a unique index.
  template <typename M>
  std::optional<W> getBy(M W::*member, const M& value) const {
    const std::string field = columnName(member);
    Reset q(statement("getBy " + field, [&] { return selectSql() + " WHERE \"" + field + "\" = ? LIMIT 1"; }));
    ColumnType<M>::bind(*q, 1, value);
    return readOne(*q);
  }

  std::optional<W> getByUid(const std::string& uid) const requires(hasUniqueColumn<W>("uid")) {
    return getBy(&W::uid, uid);
  }
  std::optional<W> getByFirebaseUid(const std::string& firebaseUid) const requires(hasUniqueColumn<W>("firebaseUid")) {
    return getBy(&W::firebaseUid, firebaseUid);
  }

  // Every record meeting all the conditions, in ascending id order.
  template <typename... M>
  std::vector<W> findAll(const EqualTo<W, M>&... conditions) const {
    return find("findAll", std::nullopt, conditions...);
  }

  // The first `limit` of those records whose id is above `afterId`: a long list read a page at a
  // time, each page a query of its own.
  template <typename... M>
  std::vector<W> findPage(std::int64_t afterId, std::int64_t limit, const EqualTo<W, M>&... conditions) const {
    return find("findPage", std::pair{afterId, limit}, conditions...);
  }

  // Inserts the record or replaces the one of its id as a whole, and gives its id; inside a write
  // transaction only. A unique field held by another record fails and changes nothing.
  std::int64_t put(const W& given) {
    requireWrite("put");
    if constexpr (requires(W & w) { W::derive(w); }) {
      W derived = given;
      W::derive(derived);
      return putDerived(derived);
    } else {
      return putDerived(given);
    }
  }

  // The same for a record whose derived fields its writer set from the parsed record its data was
  // written from: the data is not read again.
  std::int64_t putDerived(const W& record) {
    requireWrite("put");
    const std::int64_t storeOrder = gate_.nextStoreOrder();
    if constexpr (kHasIndexedColumns) {
      // Most puts rewrite a stored record with the same indexed values; leaving those columns out
      // of the SET spares SQLite rewriting their index pages.
      Reset same(statement("put same keys", [] {
        std::string sets = std::string("\"") + kStoreOrderColumn + "\" = ?", where = " WHERE id = ?";
        forEachColumn([&](const auto& c) {
          const std::string n = "\"" + std::string(c.name) + "\"";
          if (c.index == Index::none) {
            sets += ", " + n + " = ?";
          } else {
            where += " AND " + n + " IS ?";
          }
        });
        return "UPDATE \"" + std::string(W::kCollection) + "\" SET " + sets + where;
      }));
      same->bind(1, storeOrder);
      int i = 2;
      forEachColumn([&](const auto& c) {
        if (c.index == Index::none) bindColumn(*same, i++, c, record);
      });
      same->bind(i++, record.id);
      forEachColumn([&](const auto& c) {
        if (c.index != Index::none) bindColumn(*same, i++, c, record);
      });
      if (same->exec() > 0) return record.id;
    }
    Reset q(statement("put", [] {
      std::string names = "id", marks = "?",
                  updates = std::string("\"") + kStoreOrderColumn + "\" = excluded.\"" + kStoreOrderColumn + "\"";
      forEachColumn([&](const auto& c) {
        const std::string n = "\"" + std::string(c.name) + "\"";
        names += ", " + n;
        marks += ", ?";
        updates += ", " + n + " = excluded." + n;
      });
      names += std::string(", \"") + kStoreOrderColumn + "\"";
      marks += ", ?";
      return "INSERT INTO \"" + std::string(W::kCollection) + "\" (" + names + ") VALUES (" + marks +
             ") ON CONFLICT(id) DO UPDATE SET " + updates;
    }));
    q->bind(1, record.id);
    int i = 2;
    forEachColumn([&](const auto& c) { bindColumn(*q, i++, c, record); });
    q->bind(i, storeOrder);
    q->exec();
    return record.id;
  }

  // Whether a record was removed; inside a write transaction only.
  bool deleteById(std::int64_t id) override {
    requireWrite("delete");
    Reset q(statement("delete", [] { return "DELETE FROM \"" + std::string(W::kCollection) + "\" WHERE id = ?"; }));
    q->bind(1, id);
    return q->exec() > 0;
  }

  std::int64_t count() const {
    SQLite::Statement q(db_, "SELECT COUNT(*) FROM \"" + std::string(W::kCollection) + "\"");
    q.executeStep();
    return q.getColumn(0).getInt64();
  }

  void clear() override {
    requireWrite("clear");
    db_.exec("DELETE FROM \"" + std::string(W::kCollection) + "\"");
  }

  std::int64_t maxStoreOrder() const override {
    SQLite::Statement q(db_, std::string("SELECT COALESCE(MAX(\"") + kStoreOrderColumn + "\"), 0) FROM \"" +
                                 std::string(W::kCollection) + "\"");
    q.executeStep();
    return q.getColumn(0).getInt64();
  }

  std::vector<StoredRow> storedRows() const override {
    SQLite::Statement q(db_, std::string("SELECT id, \"") + kStoreOrderColumn +
                                 "\", length(CAST(data AS BLOB)) FROM \"" + std::string(W::kCollection) + "\"");
    std::vector<StoredRow> out;
    while (q.executeStep()) {
      out.push_back(StoredRow{q.getColumn(0).getInt64(), q.getColumn(1).getInt64(), q.getColumn(2).getInt64()});
    }
    return out;
  }

 private:
  static constexpr bool kHasIndexedColumns =
      std::apply([](const auto&... c) { return ((c.index != Index::none) || ...); }, W::columns());

  template <typename F>
  static void forEachColumn(F&& f) {
    std::apply([&](const auto&... c) { (f(c), ...); }, W::columns());
  }
  template <typename M>
  static std::string columnName(M W::*member) {
    std::string field;
    forEachColumn([&](const auto& c) {
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(c.member)>, M W::*>) {
        if (c.member == member) field = std::string(c.name);
      }
    });
    if (field.empty()) throw std::logic_error("not a column of " + std::string(W::kCollection));
    return field;
  }
  template <typename C>
  static const char* sqlTypeOf(const C&) {
    return ColumnType<std::remove_cvref_t<decltype(std::declval<W>().*(std::declval<C>().member))>>::kSql;
  }
  template <typename C>
  static void bindColumn(SQLite::Statement& q, int i, const C& c, const W& record) {
    using M = std::remove_cvref_t<decltype(record.*(c.member))>;
    ColumnType<M>::bind(q, i, record.*(c.member));
  }

  // `page`: the id the records are above and how many at most.
  template <typename... M>
  std::vector<W> find(std::string key, std::optional<std::pair<std::int64_t, std::int64_t>> page,
                      const EqualTo<W, M>&... conditions) const {
    const std::array<std::string, sizeof...(M)> fields{columnName(conditions.member)...};
    for (const std::string& f : fields) key.append(" ").append(f);
    // The SQL only for the statement's first use: a kept statement's query builds its key alone.
    Reset q(statement(key, [&] {
      std::string where;
      for (const std::string& f : fields) where += (where.empty() ? " WHERE \"" : " AND \"") + f + "\" = ?";
      if (page) where += where.empty() ? " WHERE id > ?" : " AND id > ?";
      return selectSql() + where + " ORDER BY id" + (page ? " LIMIT ?" : "");
    }));
    int i = 1;
    (ColumnType<M>::bind(*q, i++, conditions.value), ...);
    if (page) {
      q->bind(i++, page->first);
      q->bind(i++, page->second);
    }
    std::vector<W> out;
    while (auto record = readOne(*q)) out.push_back(std::move(*record));
    return out;
  }

  static std::string selectSql() {
    std::string names = "id";
    forEachColumn([&](const auto& c) { names += ", \"" + std::string(c.name) + "\""; });
    return "SELECT " + names + " FROM \"" + std::string(W::kCollection) + "\"";
  }

  static std::optional<W> readOne(SQLite::Statement& q) {
    if (!q.executeStep()) return std::nullopt;
    W record{};
    record.id = q.getColumn(0).getInt64();
    int i = 1;
    forEachColumn([&](const auto& c) {
      using M = std::remove_cvref_t<decltype(record.*(c.member))>;
      record.*(c.member) = ColumnType<M>::read(q.getColumn(i++));
    });
    return record;
  }

  // A prepared statement kept for the collection's life; reset after each use so that it holds
  // no read transaction open.
  template <typename MakeSql>
  SQLite::Statement& statement(const std::string& key, MakeSql&& makeSql) const {
    auto it = statements_.find(key);
    if (it == statements_.end())
      it = statements_.emplace(key, std::make_unique<SQLite::Statement>(db_, makeSql())).first;
    return *it->second;
  }
  class Reset {
   public:
    explicit Reset(SQLite::Statement& s) : s_(s) {}
    ~Reset() {
      try {
        s_.reset();
        s_.clearBindings();
      } catch (...) {
      }
    }
    SQLite::Statement* operator->() const { return &s_; }
    SQLite::Statement& operator*() const { return s_; }

   private:
    SQLite::Statement& s_;
  };

  void requireWrite(const char* what) const {
    if (!gate_.inWriteTransaction()) {
      throw std::logic_error(std::string(what) + " on " + std::string(W::kCollection) + " outside a write transaction");
    }
  }

  SQLite::Database& db_;
  WriteGate& gate_;
  mutable std::map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
};

}  // namespace vorlane::cache
