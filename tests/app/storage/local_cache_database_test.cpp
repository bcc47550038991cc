// The local cache database on a real SQLite file.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <SQLiteCpp/SQLiteCpp.h>

#include "app/storage/cache_database/local_cache_database.h"

using namespace vorlane;

namespace {

// Optional fields such as fullUpdatedAt and fullCacheStoredAt are left unset, so a test that needs
// them present sets them itself. The username and data follow the id: 1 gives "user1" and
// {"id":1}.
CreatorFullWrapper creatorRecord(std::int64_t id, std::string uid, std::string firebaseUid) {
  CreatorFullWrapper w;
  w.id = id;
  w.uid = std::move(uid);
  w.username = "user" + std::to_string(id);
  w.createdAt = Instant::fromCivil(2024, 1, 1);
  // The fraction .123456 s makes a store that kept only seconds or milliseconds fail the equality
  // checks.
  w.updatedAt = Instant::fromMicros(1'717'000'000'123'456);
  w.data = R"({"id":)" + std::to_string(id) + "}";
  w.firebaseUid = std::move(firebaseUid);
  return w;
}

// The same arguments give an equal record, so tests check a stored row by building it again. The
// uid is passed apart from the id so that two ids can be made to clash over one uid.
WorkspaceWrapper workspaceRecord(std::int64_t id, std::string uid) {
  WorkspaceWrapper w;
  w.id = id;
  w.uid = std::move(uid);
  w.name = "Space " + std::to_string(id);
  w.ownerId = 7;
  w.data = "{}";
  return w;
}

// Members are destroyed in reverse order, so db closes before dir removes the folder under it.
// Keep dir declared first; the constructor of db also needs its path.
struct CacheDatabase : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<LocalCacheDatabase> db = std::make_unique<LocalCacheDatabase>(dir.path());
  // The reset comes first so that the old connection is closed before the new one opens. Assigning
  // alone would build the second database while the first still held the file.
  void reopen() {
    db.reset();
    db = std::make_unique<LocalCacheDatabase>(dir.path());
  }
};

TEST_F(CacheDatabase, RecordsComeBackAsWrittenAcrossARestart) {
  CreatorFullWrapper a = creatorRecord(1, "cr_1", "fb-1");
  a.name = "Ada";
  a.fullUpdatedAt = a.updatedAt;
  // One microsecond past a whole second, so any rounding on the way to disk shows.
  a.fullCacheStoredAt = Instant::fromMicros(1'717'000'001'000'001);
  db->writeTxn([&] {
    db->creatorFullWrappers().put(a);
    db->workspaceWrappers().put(workspaceRecord(5, "ws_5"));
  });
  reopen();
  EXPECT_EQ(db->creatorFullWrappers().get(1), a);  // microseconds and absent fields kept
  EXPECT_EQ(db->creatorFullWrappers().getBy(&CreatorFullWrapper::firebaseUid, std::string("fb-1")), a);
  EXPECT_EQ(db->workspaceWrappers().get(5), workspaceRecord(5, "ws_5"));
  EXPECT_EQ(QFileInfo(db->filePath()).fileName(), "db");
}

// The second put has the same id but lacks the two optional times. Were put to update only the
// fields that are present, the old times would survive and the last checks fail.
TEST_F(CacheDatabase, APutReplacesTheWholeRecord) {
  CreatorFullWrapper full = creatorRecord(1, "cr_1", "fb-1");
  full.fullUpdatedAt = full.updatedAt;
  full.fullCacheStoredAt = full.updatedAt;
  db->writeTxn([&] { db->creatorFullWrappers().put(full); });
  CreatorFullWrapper merged = creatorRecord(1, "cr_1", "fb-1");
  merged.data = R"({"id":1,"name":"merged"})";
  db->writeTxn([&] { db->creatorFullWrappers().put(merged); });
  const auto back = db->creatorFullWrappers().get(1);
  EXPECT_EQ(back, merged);
  EXPECT_FALSE(back->fullUpdatedAt);
  EXPECT_FALSE(back->fullCacheStoredAt);
}

// The text with OR 1=1 must be compared as a plain value. Pasted into a query between quotes it
// would read = '' OR 1=1 and match record 1.
TEST_F(CacheDatabase, LookupsAreExactAndAbsentRecordsAreNoErrors) {
  db->writeTxn([&] { db->creatorFullWrappers().put(creatorRecord(1, "cr_1", "FbUser")); });
  EXPECT_TRUE(db->creatorFullWrappers().getBy(&CreatorFullWrapper::firebaseUid, std::string("FbUser")));
  EXPECT_FALSE(db->creatorFullWrappers().getBy(&CreatorFullWrapper::firebaseUid, std::string("fbuser")));
  EXPECT_FALSE(db->creatorFullWrappers().getBy(&CreatorFullWrapper::firebaseUid, std::string("' OR 1=1 --")));
  EXPECT_FALSE(db->creatorFullWrappers().get(2));
  // Starts as true, so the false checked below can only come from deleteById finding no record 99.
  bool removed = true;
  db->writeTxn([&] { removed = db->workspaceWrappers().deleteById(99); });
  EXPECT_FALSE(removed);
  db->writeTxn([&] { removed = db->creatorFullWrappers().deleteById(1); });
  EXPECT_TRUE(removed);
}

TEST_F(CacheDatabase, AUniqueFieldHeldByAnotherRecordFailsTheWholeTransaction) {
  db->writeTxn([&] {
    db->creatorFullWrappers().put(creatorRecord(1, "cr_1", "fb-1"));
    db->workspaceWrappers().put(workspaceRecord(5, "ws_5"));
  });
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  // Each write gives a new id one value that is already taken and keeps its other values fresh, so
  // a single unique field is at fault: workspace 6 takes ws_5, account 2 takes first cr_1, then
  // fb-1.
  const Case cases[] = {
      {"uid of another workspace", [&] { db->workspaceWrappers().put(workspaceRecord(6, "ws_5")); }},
      {"uid of another account", [&] { db->creatorFullWrappers().put(creatorRecord(2, "cr_1", "fb-2")); }},
      {"sign-in user of another account", [&] { db->creatorFullWrappers().put(creatorRecord(2, "cr_2", "fb-1")); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_THROW(db->writeTxn([&] {
      db->workspaceWrappers().put(workspaceRecord(9, "ws_9"));  // would be added with it
      k.write();
    }),
                 SQLite::Exception);
    // Still 1 although ws_9 was put without error before the clash: the exception leaving the
    // lambda undoes the whole transaction, not just the failing statement.
    EXPECT_EQ(db->workspaceWrappers().count(), 1);
    EXPECT_EQ(db->creatorFullWrappers().count(), 1);
    // The holder of the value must survive too. A write that settled the clash by replacing would
    // have removed record 5.
    EXPECT_EQ(db->workspaceWrappers().get(5), workspaceRecord(5, "ws_5"));
  }
  // The database is still writable afterwards.
  db->writeTxn([&] { db->workspaceWrappers().put(workspaceRecord(9, "ws_9")); });
  EXPECT_EQ(db->workspaceWrappers().count(), 2);
}

// Misuse raises std::logic_error, apart from the SQLite::Exception of a failed statement. Reads
// such as count need no transaction.
TEST_F(CacheDatabase, WritesNeedATransactionAndTransactionsDoNotNest) {
  EXPECT_THROW(db->creatorFullWrappers().put(creatorRecord(1, "cr_1", "fb-1")), std::logic_error);
  EXPECT_THROW(db->workspaceWrappers().deleteById(1), std::logic_error);
  // The inner call throws through the outer one, which must end its own transaction on the way
  // out; the plain write further down would fail if it were still open.
  EXPECT_THROW(db->writeTxn([&] { db->writeTxn([] {}); }), std::logic_error);
  EXPECT_EQ(db->creatorFullWrappers().count(), 0);
  db->writeTxn([&] { db->creatorFullWrappers().put(creatorRecord(1, "cr_1", "fb-1")); });
  EXPECT_EQ(db->creatorFullWrappers().count(), 1);
}

// What another connection (another container on the file) has been given.
std::int64_t committedWorkspaces(const QString& file) {
  // SQLite hides the rows of a transaction still open on another connection, so this counts only
  // what db has committed. A new connection for each call means no earlier snapshot is reused.
  SQLite::Database other(file.toStdString(), SQLite::OPEN_READONLY);
  return other.execAndGet("SELECT COUNT(*) FROM \"WorkspaceWrapper\"").getInt64();
}

// With endOfTurn, writes gather in one open transaction that db itself can already read. The test
// follows the ways it gets committed: the event loop turning, a write that commits now, closing,
// and reaching kMaxBurstWrites.
TEST_F(CacheDatabase, BurstWritesShowAtOnceAndCommitTogetherOnTheNextTurn) {
  const auto burst = LocalCacheDatabase::Commit::endOfTurn;
  db->writeTxn([&] { db->workspaceWrappers().put(workspaceRecord(1, "ws_1")); }, burst);
  db->writeTxn([&] { db->workspaceWrappers().put(workspaceRecord(2, "ws_2")); }, burst);
  // A failed write of the burst undoes itself only.
  EXPECT_THROW(db->writeTxn(
                   [&] {
                     // Record 3 is valid by itself and put before the clash over ws_1, so its
                     // absence from the count shows that the whole failed call was undone, while
                     // records 1 and 2 of the earlier calls stay.
                     db->workspaceWrappers().put(workspaceRecord(3, "ws_3"));
                     db->workspaceWrappers().put(workspaceRecord(4, "ws_1"));
                   },
                   burst),
               SQLite::Exception);
  EXPECT_EQ(db->workspaceWrappers().count(), 2);
  // The failed call is not counted as a write of the burst.
  EXPECT_EQ(db->burstWrites(), 2);
  EXPECT_EQ(committedWorkspaces(db->filePath()), 0);
  // Runs the commit left for the end of the turn. Until control gets back to the event loop the
  // other connection sees 0 workspaces, afterwards 2.
  QCoreApplication::processEvents();
  EXPECT_EQ(db->burstWrites(), 0);
  EXPECT_EQ(committedWorkspaces(db->filePath()), 2);

  // A write that commits now takes the open burst with it; so does the closing.
  db->writeTxn([&] { db->workspaceWrappers().put(workspaceRecord(3, "ws_3")); }, burst);
  // No second argument means commit now. Record 3, still waiting in the burst, goes with it, which
  // makes 4 committed in all.
  db->writeTxn([&] { db->workspaceWrappers().put(workspaceRecord(4, "ws_4")); });
  EXPECT_EQ(committedWorkspaces(db->filePath()), 4);
  // No event loop turn follows this delete, so only the closing inside reopen can commit it. A
  // burst dropped on closing would leave 4 records instead of 3.
  db->writeTxn([&] { db->workspaceWrappers().deleteById(4); }, burst);
  reopen();
  EXPECT_EQ(db->workspaceWrappers().count(), 3);

  // A burst commits once it is full, and the rest of the turn starts the next one.
  for (int i = 0; i < LocalCacheDatabase::kMaxBurstWrites + 5; ++i) {
    // Ids from 100 on keep clear of the three records left. The loop never yields to the event
    // loop, so the commit in the middle is due to the number of writes alone.
    db->writeTxn([&] { db->workspaceWrappers().put(workspaceRecord(100 + i, "ws_" + std::to_string(100 + i))); },
                 burst);
  }
  // Of kMaxBurstWrites + 5 writes the first kMaxBurstWrites are committed, and 5 wait in the next
  // burst.
  EXPECT_EQ(db->burstWrites(), 5);
  EXPECT_EQ(committedWorkspaces(db->filePath()), 3 + LocalCacheDatabase::kMaxBurstWrites);
}

// Two databases on one file: a write waits for the other's transaction instead of failing.
TEST(CacheDatabaseSharing, AWriteWaitsForAnotherConnectionsTransaction) {
  QTemporaryDir dir;
  // Opened before the thread starts, so the second database finds a file that is already set up.
  LocalCacheDatabase db(dir.path());
  std::atomic<bool> holding = false;
  std::thread other([&] {
    LocalCacheDatabase second(dir.path());
    second.writeTxn([&] {
      second.workspaceWrappers().put(workspaceRecord(1, "ws_1"));
      // Set after the put, when the write lock is surely held. Set any earlier, the main thread
      // could write first and nothing would be tested.
      holding = true;
      // Held while the first database asks for the lock.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
  });
  while (!holding) std::this_thread::yield();
  // The macro catches an exception, so join is reached even when the write fails; destroying a
  // thread that is still joinable would end the program.
  EXPECT_NO_THROW(db.writeTxn([&] { db.workspaceWrappers().put(workspaceRecord(2, "ws_2")); }));
  other.join();
  EXPECT_EQ(db.workspaceWrappers().count(), 2);
}

TEST_F(CacheDatabase, AStoredTableLackingColumnsGainsThemAndKeepsItsRecords) {
  // Closed so that the plain connection below can change the schema with no other user of the
  // file.
  db.reset();
  {
    SQLite::Database old(QDir(dir.path()).filePath("db").toStdString(), SQLite::OPEN_READWRITE);
    // The fixture already made the current table on opening. It is swapped for one with only id,
    // uid and data, and reopen then has to add the other columns.
    old.exec("DROP TABLE WorkspaceWrapper");
    old.exec(
        R"(CREATE TABLE WorkspaceWrapper (id INTEGER PRIMARY KEY NOT NULL, "uid" TEXT NOT NULL, "data" TEXT NOT NULL))");
    old.exec(R"(INSERT INTO WorkspaceWrapper (id, uid, data) VALUES (5, 'ws_5', '{}'))");
  }
  reopen();
  const auto w = db->workspaceWrappers().get(5);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->uid, "ws_5");
  EXPECT_EQ(w->name, "");                                           // a required text reads empty
  EXPECT_EQ(w->ownerId, std::numeric_limits<std::int64_t>::min());  // a required integer, the smallest
  EXPECT_EQ(w->updatedAt, Instant());                               // a required time, the epoch
  EXPECT_FALSE(w->fullUpdatedAt);
  // Its unique index exists too.
  EXPECT_THROW(db->writeTxn([&] { db->workspaceWrappers().put(workspaceRecord(6, "ws_5")); }), SQLite::Exception);
}

// A table an older schema made without NOT NULL may hold NULLs: each reads as its field's empty
// value, apart from a stored 0 or empty text, which read as themselves.
TEST_F(CacheDatabase, NullsOfAnOlderTableReadApartFromZerosAndEmptyTexts) {
  db.reset();
  {
    SQLite::Database old(QDir(dir.path()).filePath("db").toStdString(), SQLite::OPEN_READWRITE);
    old.exec("DROP TABLE TakeWrapper");
    old.exec(R"(CREATE TABLE TakeWrapper (id INTEGER PRIMARY KEY NOT NULL, uid TEXT, sequenceNumber INTEGER,
                contentVersion INTEGER, composableId INTEGER, composableVersionId INTEGER,
                thumbnailRenderId INTEGER, defaultRenderId INTEGER, createdAt INTEGER, updatedAt INTEGER,
                data TEXT, fullUpdatedAt INTEGER, fullCacheStoredAt INTEGER, statusType TEXT))");
    // Only the id is given, so every other column of row 1 is NULL. Row 2 lists its values in
    // column order and holds 0 or '' everywhere but in the id.
    old.exec("INSERT INTO TakeWrapper (id) VALUES (1)");
    old.exec(R"(INSERT INTO TakeWrapper VALUES (2, '', 0, 0, 0, 0, 0, 0, 0, 0, '', 0, 0, ''))");
    old.exec("DROP TABLE ComposableWrapper");
    old.exec(R"(CREATE TABLE ComposableWrapper (id INTEGER PRIMARY KEY NOT NULL, uid TEXT, name TEXT,
                description TEXT, createdAt INTEGER, updatedAt INTEGER, data TEXT, fullUpdatedAt INTEGER,
                fullCacheStoredAt INTEGER))");
    old.exec("INSERT INTO ComposableWrapper (id) VALUES (1)");
    old.exec(R"(INSERT INTO ComposableWrapper VALUES (2, '', '', '', 0, 0, '', 0, 0))");
  }
  reopen();
  // A required integer has no absent state, so NULL reads as the smallest value, which keeps it
  // apart from a stored 0.
  const std::int64_t unset = std::numeric_limits<std::int64_t>::min();
  const Instant epoch = Instant::fromMicros(0);
  TakeWrapper nulls{
      .id = 1, .sequenceNumber = unset, .contentVersion = unset, .composableId = unset, .composableVersionId = unset};
  // A stored 0 in an optional field must read as present, hence the render ids and times spelled
  // out. Fields not listed, such as sequenceNumber, must equal their defaults.
  TakeWrapper zeros{.id = 2,
                    .thumbnailRenderId = 0,
                    .defaultRenderId = 0,
                    .createdAt = epoch,
                    .updatedAt = epoch,
                    .fullUpdatedAt = epoch,
                    .fullCacheStoredAt = epoch};
  EXPECT_EQ(db->takeWrappers().get(1), nulls);
  EXPECT_EQ(db->takeWrappers().get(2), zeros);
  // Neither expected record lists name or createdAt, so for these NULL and '' or 0 read alike. The
  // description and the two full times differ: absent in row 1, present in row 2.
  EXPECT_EQ(db->composableWrappers().get(1), ComposableWrapper{.id = 1});
  EXPECT_EQ(db->composableWrappers().get(2),
            (ComposableWrapper{.id = 2, .description = "", .fullUpdatedAt = epoch, .fullCacheStoredAt = epoch}));
}

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray readFileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates, so nothing of the former content remains, and the bytes are flushed when f
// closes on return. A failed ASSERT leaves only this helper, not the test that called it.
void writeFileBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A damaged file is kept aside, byte for byte, and the cache starts afresh instead of failing all run.
TEST(CacheDatabaseOpening, ADamagedFileIsMovedAsideAndAFreshOneMade) {
  struct Case {
    const char* name;
    std::function<void(const QString& file)> damage;
  };
  const Case cases[] = {
      {"no database at all", [](const QString& file) { writeFileBytes(file, QByteArray(4096, '\x07')); }},
      {"a database whose schema page is scrambled",
       [](const QString& file) {
         QByteArray bytes = readFileBytes(file);
         // Keeps the loop below, which writes up to index 4095, within the array.
         ASSERT_GT(bytes.size(), 4096);
         // SQLite's file header is the first 100 bytes. Left whole, it lets the file pass as a
         // database until the schema is read. The filler is fixed: index 100 gives 3700 & 0xff =
         // 116.
         for (int i = 100; i < 4096; ++i) bytes[i] = static_cast<char>((i * 37) & 0xff);
         writeFileBytes(file, bytes);
       }},
      {"a database header with a wrong magic", [](const QString& file) {
         QByteArray bytes = readFileBytes(file);
         // The replacement is 16 bytes long like the magic it overwrites, so nothing after it
         // shifts.
         bytes.replace(0, 16, "Not SQLite at..!");
         writeFileBytes(file, bytes);
       }}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("db");
    {
      // The inner scope closes the database before the damage is done, so no open connection can
      // write over it.
      LocalCacheDatabase first(dir.path());
      first.writeTxn([&] { first.workspaceWrappers().put(workspaceRecord(5, "ws_5")); });
    }
    k.damage(file);
    // Taken before the next opening, since that moves the file away.
    const QByteArray damaged = readFileBytes(file);
    LocalCacheDatabase db(dir.path());
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(db.movedAsidePath());
    EXPECT_EQ(readFileBytes(*db.movedAsidePath()), damaged);
    EXPECT_FALSE(db.workspaceWrappers().get(5));
    db.writeTxn([&] { db.workspaceWrappers().put(workspaceRecord(6, "ws_6")); });
    EXPECT_EQ(db.workspaceWrappers().get(6), workspaceRecord(6, "ws_6"));
  }
}

// A database that is merely busy or unreachable is not damaged: the failure is raised and the file
// stays where it is.
TEST(CacheDatabaseOpening, ALockedOrUnreachableDatabaseFailsAndIsLeftAlone) {
  QTemporaryDir dir;
  {
    LocalCacheDatabase first(dir.path());
    first.writeTxn([&] { first.workspaceWrappers().put(workspaceRecord(5, "ws_5")); });
  }
  {
    SQLite::Database holder(QDir(dir.path()).filePath("db").toStdString(), SQLite::OPEN_READWRITE);
    // With a write-ahead log, BEGIN EXCLUSIVE alone still lets others read. The exclusive locking
    // mode shuts them out altogether, so even opening fails.
    holder.exec("PRAGMA locking_mode=EXCLUSIVE");
    holder.exec("BEGIN EXCLUSIVE");
    EXPECT_THROW(LocalCacheDatabase db(dir.path()), SQLite::Exception);
  }
  // Files moved aside match this pattern; there must be none after a failure that was only a lock.
  EXPECT_EQ(QDir(dir.path()).entryList(QStringList{"db.damaged*"}, QDir::Files), QStringList());
  LocalCacheDatabase db(dir.path());
  EXPECT_FALSE(db.movedAsidePath());
  EXPECT_EQ(db.workspaceWrappers().get(5), workspaceRecord(5, "ws_5"));

  // A plain file where the database's folder should be: no database can be opened below it, and
  // the file itself must keep its content.
  const QString notAFolder = QDir(dir.path()).filePath("plain-file");
  writeFileBytes(notAFolder, "x");
  EXPECT_THROW(LocalCacheDatabase unreachable(notAFolder), SQLite::Exception);
  EXPECT_EQ(readFileBytes(notAFolder), "x");
}

}  // namespace
