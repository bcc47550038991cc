// The local cache database under a size cap and under a writer killed at random moments.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/json.h"
#include "tests/support/log_capture.h"

using namespace vorlane;

namespace {

WorkspaceWrapper paddedWorkspace(std::int64_t id, std::size_t bytes) {
  WorkspaceWrapper w;
  w.id = id;
  w.uid = "ws_" + std::to_string(id);
  w.name = "Space";
  w.data = R"({"id":)" + std::to_string(id) + R"(,"pad":")" + std::string(bytes, 'p') + R"("})";
  return w;
}

CreatorFullWrapper account() {
  CreatorFullWrapper a;
  a.id = 1;
  a.uid = "cr_1";
  a.username = "ada";
  a.firebaseUid = "fb-1";
  a.data = R"({"id":1,"pad":")" + std::string(4000, 'a') + R"("})";
  return a;
}

constexpr std::int64_t kSmallCap = 512 * 1024;

TEST(CacheDatabaseCap, AFullCacheDropsItsLeastRecentlyStoredRecordsButNeverTheAccount) {
  QTemporaryDir dir;
  LocalCacheDatabase db(dir.path(), kSmallCap);
  db.writeTxn([&] { db.creatorFullWrappers().put(account()); });
  for (std::int64_t id = 1; id <= 40; ++id) db.writeTxn([&] { db.workspaceWrappers().put(paddedWorkspace(id, 4000)); });
  db.writeTxn([&] { db.workspaceWrappers().put(paddedWorkspace(1, 4000)); });  // stored again: now among the newest

  std::int64_t id = 41;
  for (; id <= 400 && db.workspaceWrappers().get(2); ++id) {
    ASSERT_NO_THROW(db.writeTxn([&] { db.workspaceWrappers().put(paddedWorkspace(id, 4000)); })) << id;
  }
  ASSERT_FALSE(db.workspaceWrappers().get(2)) << "the cap never refused a write";
  EXPECT_TRUE(db.workspaceWrappers().get(1));
  EXPECT_TRUE(db.workspaceWrappers().get(id - 1));
  EXPECT_EQ(db.creatorFullWrappers().get(1), account());

  // It keeps writing well past the cap; what stays is a run of the newest records.
  for (; id <= 400; ++id) {
    ASSERT_NO_THROW(db.writeTxn([&] { db.workspaceWrappers().put(paddedWorkspace(id, 4000)); })) << id;
  }
  EXPECT_EQ(db.creatorFullWrappers().get(1), account());
  const std::int64_t kept = db.workspaceWrappers().count();
  EXPECT_LT(kept, 100);
  for (std::int64_t newest = 400; newest > 400 - kept; --newest)
    EXPECT_TRUE(db.workspaceWrappers().get(newest)) << newest;
  SQLite::Database raw(db.filePath().toStdString(), SQLite::OPEN_READONLY);
  EXPECT_LE(raw.execAndGet("PRAGMA page_count").getInt64() * raw.execAndGet("PRAGMA page_size").getInt64(), kSmallCap);
}

TEST(CacheDatabaseCap, ARecordLargerThanTheCapFailsAfterOneMoreTry) {
  QTemporaryDir dir;
  LocalCacheDatabase db(dir.path(), kSmallCap);
  db.writeTxn([&] {
    db.creatorFullWrappers().put(account());
    db.workspaceWrappers().put(paddedWorkspace(2, 100));
  });
  EXPECT_THROW(db.writeTxn([&] { db.workspaceWrappers().put(paddedWorkspace(3, kSmallCap)); }), SQLite::Exception);
  EXPECT_FALSE(db.workspaceWrappers().get(3));
  EXPECT_EQ(db.creatorFullWrappers().get(1), account());
  db.writeTxn([&] { db.workspaceWrappers().put(paddedWorkspace(4, 100)); });
  EXPECT_TRUE(db.workspaceWrappers().get(4));
}

// A disk that fills before the cap is reached drops nothing: the writes that do not fit fail, said
// once, and every record stored before them stays.
TEST(CacheDatabaseCap, AFullDiskFailsTheWritesThatDoNotFitAndDropsNoRecord) {
  QTemporaryDir dir;
  const QByteArray mountPoint = QFile::encodeName(dir.path());
  if (::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") != 0) {
    GTEST_SKIP() << "no small disk can be mounted here (needs root)";
  }
  struct Unmount {
    QByteArray at;
    ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
  } unmount{mountPoint};
  test::LogCapture logs({.logger = "local_cache_database"});
  std::int64_t stored = 0;
  {
    LocalCacheDatabase db(dir.path(), 128 * 1024 * 1024);
    db.writeTxn([&] { db.creatorFullWrappers().put(account()); });
    bool failed = false;
    for (std::int64_t id = 1; id <= 1000 && !failed; ++id) {
      try {
        db.writeTxn([&] { db.workspaceWrappers().put(paddedWorkspace(id, 4000)); });
        stored = id;
      } catch (const SQLite::Exception& e) {
        EXPECT_EQ(e.getErrorCode() & 0xff, SQLITE_FULL) << e.what();
        failed = true;
      }
    }
    ASSERT_TRUE(failed) << "the disk never filled";
    ASSERT_GT(stored, 10);
    EXPECT_THROW(db.writeTxn([&] { db.workspaceWrappers().put(paddedWorkspace(stored + 1, 4000)); }),
                 SQLite::Exception);
    EXPECT_EQ(db.workspaceWrappers().count(), stored);
    for (std::int64_t id = 1; id <= stored; ++id) EXPECT_TRUE(db.workspaceWrappers().get(id)) << id;
    EXPECT_EQ(db.creatorFullWrappers().get(1), account());
  }
  EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                          [](const std::string& line) { return line.find("disk full") != std::string::npos; }),
            1)
      << ::testing::PrintToString(logs.lines());
  EXPECT_FALSE(logs.holds("dropping the oldest records"));
}

// Every row of every table the writer uses parses whole and agrees with its typed copies.
template <typename W>
void expectRowsWhole(cache::CacheCollection<W>& collection, SQLite::Database& raw) {
  SQLite::Statement ids(raw, "SELECT id FROM \"" + std::string(W::kCollection) + "\"");
  while (ids.executeStep()) {
    const auto row = collection.get(ids.getColumn(0).getInt64());
    ASSERT_TRUE(row);
    const Json json = Json::parse(row->data);
    ASSERT_EQ(json.at("id").get<std::int64_t>(), row->id);
    ASSERT_EQ(json.at("uid").get<std::string>(), row->uid);
    ASSERT_EQ(json.at("pad").get<std::string>().size(), json.at("pad_length").get<std::size_t>());
  }
}

// Runs the kill writer with `args`, reads the commits it reports until `commits` have come, then
// kills it at a random moment after the last (`lastSeen`); the file it leaves passes SQLite's own
// check.
void killWriterAfter(const QStringList& args, int commits, std::mt19937& random, long long& lastSeen) {
  QProcess writer;
  writer.start(VORLANE_CACHE_KILL_WRITER, args);
  ASSERT_TRUE(writer.waitForStarted());
  int seen = 0;
  QByteArray pending;
  while (seen < commits) {
    ASSERT_TRUE(writer.waitForReadyRead(30000)) << writer.readAllStandardError().toStdString();
    pending += writer.readAllStandardOutput();
    int nl;
    while ((nl = pending.indexOf('\n')) >= 0) {
      lastSeen = pending.left(nl).toLongLong();
      pending.remove(0, nl + 1);
      ++seen;
    }
  }
  std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
  ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
  ASSERT_TRUE(writer.waitForFinished(30000));
  ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit);
  SQLite::Database raw(QDir(args.front()).filePath("db").toStdString(), SQLite::OPEN_READWRITE);
  ASSERT_EQ(raw.execAndGet("PRAGMA integrity_check").getString(), "ok");
}

TEST(CacheDatabaseKill, AWriterKilledAtRandomMomentsNeverDamagesTheCache) {
  QTemporaryDir dir;
  std::mt19937 random(20261215);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Kill after a random number of commits, at a random moment after the last one seen.
    const int commits = 1 + static_cast<int>(random() % 60);
    long long lastSeen = 0;
    ASSERT_NO_FATAL_FAILURE(killWriterAfter({dir.path(), QString::number(round)}, commits, random, lastSeen));
    LocalCacheDatabase db(dir.path());
    ASSERT_FALSE(db.movedAsidePath());
    SQLite::Database raw(db.filePath().toStdString(), SQLite::OPEN_READONLY);
    expectRowsWhole(db.composableWrappers(), raw);
    expectRowsWhole(db.composableVersionWrappers(), raw);
    expectRowsWhole(db.takeWrappers(), raw);
    expectRowsWhole(db.workspaceWrappers(), raw);
    // Every commit the writer reported survived.
    const auto counter = db.workspaceWrappers().get(1);
    ASSERT_TRUE(counter);
    EXPECT_GE(counter->ownerId, lastSeen);
  }
}

// Live-update bursts commit whole or not at all, in order: after a kill mid-burst the stored takes
// are exactly the state after some prefix of the writer's sequence (update n went to take
// 1000 + n % 40 with "seq" n), and that prefix holds every update the writer saw committed.
TEST(CacheDatabaseKill, AWriterKilledInABurstLeavesAPrefixOfItsUpdates) {
  constexpr std::int64_t kFirst = 1000, kTakes = 40;
  QTemporaryDir dir;
  std::mt19937 random(20261217);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int commits = 1 + static_cast<int>(random() % 20);
    long long lastSeen = -1;
    ASSERT_NO_FATAL_FAILURE(killWriterAfter({dir.path(), QString::number(round), "burst"}, commits, random, lastSeen));
    LocalCacheDatabase db(dir.path());
    ASSERT_FALSE(db.movedAsidePath());
    SQLite::Database raw(db.filePath().toStdString(), SQLite::OPEN_READONLY);
    expectRowsWhole(db.takeWrappers(), raw);
    std::map<std::int64_t, std::int64_t> seqOf;
    std::int64_t last = -1;
    for (std::int64_t id = kFirst; id < kFirst + kTakes; ++id) {
      if (const auto row = db.takeWrappers().get(id)) {
        seqOf[id] = Json::parse(row->data).at("seq").get<std::int64_t>();
        last = std::max(last, seqOf[id]);
      }
    }
    ASSERT_GE(last, lastSeen);
    for (std::int64_t r = 0; r < kTakes; ++r) {
      SCOPED_TRACE("take " + std::to_string(kFirst + r));
      if (last < r) {
        EXPECT_FALSE(seqOf.count(kFirst + r));
      } else {
        ASSERT_TRUE(seqOf.count(kFirst + r));
        EXPECT_EQ(seqOf[kFirst + r], last - (last - r) % kTakes);
      }
    }
  }
}

}  // namespace
