// The key-value box in a real SQLite file: kept across runs, emptied at once, replaced when the
// file cannot be opened.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "app/storage/box_store.h"
#include "app/utils/logging.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/log_capture.h"

using namespace vorlane;

namespace {

// Runs a BoxStore on a real SQLite file in a temporary folder that is new for each test, and
// closes and reopens the box to tell what reached the disk from what was held in memory. The
// fixture gives the path the box is expected to use, the size of its data on disk, and a way to
// plant bytes there before a box opens. Inner scopes end a box's life before a later one opens the
// same file.
struct BoxStoreTest : ::testing::Test {
  QTemporaryDir dir;
  QString file() const { return QDir(dir.path()).filePath("graphql/graphql.box"); }
  // The write-ahead log is counted as well, because fresh rows can sit there before they reach the
  // main file. A file that does not exist counts as 0 bytes.
  qint64 bytesOnDisk() const { return QFile(file()).size() + QFile(file() + "-wal").size(); }

  // The folder is made first because QFile does not create parent folders. A failed assertion
  // returns from this helper, not from the test that called it.
  void writeFile(const QByteArray& bytes) {
    QDir().mkpath(QDir(dir.path()).filePath("graphql"));
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
};

TEST_F(BoxStoreTest, EntriesAreKeptAcrossRunsOnceTheLoopHasTurned) {
  {
    BoxStore box(dir.path(), "graphql");
    box.put("Take:t1", Json{{"uid", "t1"}, {"n", 1}});
    box.put("Take:t2", Json{{"uid", "t2"}});
    box.remove("Take:t2");
    // Written on the loop, not at close.
    ASSERT_TRUE(fakes::processEventsUntil([&] { return BoxStore(dir.path(), "graphql").get("Take:t1") != nullptr; }));
  }
  BoxStore box(dir.path(), "graphql");
  EXPECT_EQ(box.keys(), (std::vector<std::string>{"Take:t1"}));
  EXPECT_EQ((*box.get("Take:t1"))["n"], 1);
  EXPECT_EQ(box.filePath(), file());
}

TEST_F(BoxStoreTest, ClearEmptiesMemoryAndFileTogether) {
  {
    BoxStore box(dir.path(), "graphql");
    // 200 payloads of 500 characters come to about 100 KB, so the later bound of a quarter holds
    // only if clearing gives the space back.
    for (int i = 0; i < 200; ++i) box.put("k" + std::to_string(i), Json{{"payload", std::string(500, 'x')}});
    box.flush();
    const auto full = bytesOnDisk();
    box.put("pending", Json::object());  // not yet written: must not come back either
    box.clear();
    EXPECT_EQ(box.size(), 0u);
    EXPECT_EQ(box.get("k1"), nullptr);
    EXPECT_LT(bytesOnDisk(), full / 4);
    box.put("after", Json{{"v", 2}});
  }
  BoxStore box(dir.path(), "graphql");
  EXPECT_EQ(box.keys(), (std::vector<std::string>{"after"}));
}

TEST_F(BoxStoreTest, AFileThatCannotBeOpenedIsMovedAsideAndANewBoxOpened) {
  struct Case {
    const char* what;
    std::function<void(BoxStoreTest&)> damage;
  };
  const Case cases[] = {
      {"garbage", [](BoxStoreTest& t) { t.writeFile(QByteArray(4096, '\x5a')); }},
      {"a torn header",
       [](BoxStoreTest& t) { t.writeFile(QByteArray("SQLite format 3\0", 16) + QByteArray(200, '\xff')); }},
      {"a box table of another shape",
       [](BoxStoreTest& t) {
         QDir().mkpath(QDir(t.dir.path()).filePath("graphql"));
         SQLite::Database db(t.file().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
         db.exec("CREATE TABLE box (id INTEGER PRIMARY KEY, blob BLOB)");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one folder, and each leaves behind a working box and a file moved aside. On
    // the first pass the folder does not exist yet and the list is empty.
    for (const auto& name : QDir(QDir(dir.path()).filePath("graphql")).entryList(QDir::Files)) {
      QFile::remove(QDir(QDir(dir.path()).filePath("graphql")).filePath(name));
    }
    c.damage(*this);
    QFile original(file());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    // Capture has to start before the box is built, since the message is logged while it opens.
    const test::LogCapture log({.from = LogLevel::Severe});
    const std::vector<LogRecord>& severe = log.records();
    {
      BoxStore box(dir.path(), "graphql");
      ASSERT_EQ(severe.size(), 1u);
      EXPECT_NE(severe[0].message.find("moved aside"), std::string::npos) << severe[0].message;
      ASSERT_FALSE(box.replacedFile().isEmpty());
      QFile aside(box.replacedFile());
      ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
      EXPECT_EQ(aside.readAll(), before);  // kept for a look, not wiped
      EXPECT_EQ(box.size(), 0u);
      box.put("fresh", Json{{"ok", true}});
    }
    // The replacement must itself be a valid box: opening it again moves nothing aside and finds
    // the entry.
    BoxStore reopened(dir.path(), "graphql");
    EXPECT_TRUE(reopened.replacedFile().isEmpty());
    EXPECT_NE(reopened.get("fresh"), nullptr);
  }
}

TEST_F(BoxStoreTest, ADamagedEntryIsAMissAndTheRestIsKept) {
  {
    BoxStore box(dir.path(), "graphql");
    box.put("good", Json{{"v", 1}});
  }
  {
    SQLite::Database db(file().toStdString(), SQLite::OPEN_READWRITE);
    // The row is added behind the box's back with a value that is not JSON, so the fault lies in
    // one entry while the file and table stay sound.
    db.exec("INSERT INTO box (key, value) VALUES ('bad', '{not json')");
  }
  BoxStore box(dir.path(), "graphql");
  EXPECT_TRUE(box.replacedFile().isEmpty());
  EXPECT_EQ(box.keys(), (std::vector<std::string>{"good"}));
}

}  // namespace
