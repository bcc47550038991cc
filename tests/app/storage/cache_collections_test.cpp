// The collections of the local cache database, on a real SQLite file: composables, versions,
// takes, renders and accounts.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/date_time_helpers.h"
#include "app/utils/json.h"
#include "tests/support/take_json.h"

using namespace vorlane;

namespace {

// Writes records to the collections of a LocalCacheDatabase and reads them back by id, by uid or
// by query, comparing whole records. The builder functions derive their values from the id, so an
// expected record can be built anew instead of being kept. Writes go through the fixture's
// transaction helper, and some tests open a second, raw SQLite connection to look at tables,
// indexes and settings beneath the collections. The status kind of a take or render comes from the
// JSON in its data, and a record that is refused undoes the whole transaction it was put in.
ComposableWrapper composableRecord(std::int64_t id, std::string uid) {
  ComposableWrapper w;
  w.id = id;
  w.uid = std::move(uid);
  w.name = "Scene " + std::to_string(id);
  w.createdAt = Instant::fromCivil(2024, 3, 1);
  w.updatedAt = Instant::fromMicros(1'717'000'000'000'001);
  w.data = R"({"id":)" + std::to_string(id) + "}";
  return w;
}

// Two versions built with the same uid still differ in id and data, which lets a test tell them
// apart.
ComposableVersionWrapper versionRecord(std::int64_t id, std::string uid) {
  ComposableVersionWrapper w;
  w.id = id;
  w.uid = std::move(uid);
  w.contentVersion = 3;
  w.data = R"({"id":)" + std::to_string(id) + "}";
  return w;
}

// Starts from the shared still take and replaces its times and status. The status text must be
// valid JSON, or the parse throws. The two times are one microsecond apart, so mixing them up or
// rounding them would show.
std::string takeJson(std::int64_t id, const std::string& statusJson) {
  Json take = fakes::stillTakeJson(id);
  take["created_at"] = "2024-05-01T10:00:00.000001Z";
  take["updated_at"] = "2024-05-01T10:00:00.000002Z";
  take["status"] = Json::parse(statusJson);
  return take.dump();
}

// The same JSON is used twice: parsed into a Take to fill the members, and kept as text in the
// data. The composable id is then set on the wrapper alone, so the data need not agree with it;
// the take queries go by the wrapper's value. The status type is pasted between quotes without
// escaping, so it must not contain quotes or backslashes.
TakeWrapper takeRecord(std::int64_t id, std::int64_t composableId, const std::string& statusType) {
  TakeWrapper w =
      TakeWrapper::of(Take::fromJson(Json::parse(takeJson(id, R"({"status_type":")" + statusType + R"("})"))),
                      takeJson(id, R"({"status_type":")" + statusType + R"("})"));
  w.composableId = composableId;
  return w;
}

// The status is pasted in as raw text, so a caller can pass any JSON value. The status kind is
// left unset here because putting the record works it out from the data. Take 5 need not be stored
// for the render to be accepted.
RenderWrapper renderRecord(std::int64_t id, const std::string& statusJson) {
  RenderWrapper w;
  w.id = id;
  w.uid = "rd_" + std::to_string(id);
  w.takeId = 5;
  w.data = R"({"id":)" + std::to_string(id) + R"(,"status":)" + statusJson + "}";
  return w;
}

struct CacheCollections : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<LocalCacheDatabase> db = std::make_unique<LocalCacheDatabase>(dir.path());
  // One call is one transaction. An exception thrown by the action passes through to the test, and
  // nothing the action wrote before it is kept.
  void write(const std::function<void()>& action) { db->writeTxn(action); }
};

TEST_F(CacheCollections, SevenCollectionsExistInTheirOrderAndTheUnusedOneStaysEmpty) {
  const std::vector<std::string_view> expected{
      "ComposableVersionWrapper", "ComposableWrapper", "RenderWrapper",     "TakeWrapper",
      "WorkspaceWrapper",         "CreatorWrapper",    "CreatorFullWrapper"};
  EXPECT_EQ(db->collectionNames(), expected);
  // Closing the database first means the checks below read what is in the file. From here on the
  // pointer is null, so the rest of the test must use the raw connection.
  db.reset();
  SQLite::Database raw(QDir(dir.path()).filePath("db").toStdString(), SQLite::OPEN_READONLY);
  for (auto name : expected) {
    SCOPED_TRACE(std::string(name));
    SQLite::Statement q(raw, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
    q.bind(1, std::string(name));
    q.executeStep();
    EXPECT_EQ(q.getColumn(0).getInt(), 1);
  }
  EXPECT_EQ(raw.execAndGet("SELECT COUNT(*) FROM CreatorWrapper").getInt(), 0);
  EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), LocalCacheDatabase::kSqlSchemaVersion);
  // WAL mode is recorded in the database file itself, so a new connection reports it without
  // setting it.
  EXPECT_EQ(raw.execAndGet("PRAGMA journal_mode").getString(), "wal");
}

TEST_F(CacheCollections, AComposableRewrittenFromAMergedUpdateLosesItsFullUpdateTimes) {
  ComposableWrapper full = composableRecord(1, "cp_1");
  full.description = "first";
  full.fullUpdatedAt = full.updatedAt;
  // The odd microseconds at the end would be lost if times were stored in milliseconds, and the
  // comparison of whole records would then fail.
  full.fullCacheStoredAt = Instant::fromMicros(1'717'000'000'500'007);
  write([&] { db->composableWrappers().put(full); });
  EXPECT_EQ(db->composableWrappers().get(1), full);
  // Built anew, so its optional members are unset. A put replaces the whole row: it must write
  // these as empty and not keep what the earlier record had.
  ComposableWrapper merged = composableRecord(1, "cp_1");
  merged.data = R"({"id":1,"name":"merged"})";
  write([&] { db->composableWrappers().put(merged); });
  const auto back = db->composableWrappers().get(1);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, merged);
  EXPECT_FALSE(back->fullUpdatedAt);
  EXPECT_FALSE(back->fullCacheStoredAt);
  EXPECT_FALSE(back->description);
}

TEST_F(CacheCollections, UidLookupsMatchExactlyAndNeverAsSql) {
  write([&] {
    db->composableWrappers().put(composableRecord(1, "Scene_Uid"));
    db->composableWrappers().put(composableRecord(2, "it's \"quoted\""));
  });
  struct Case {
    std::string uid;
    std::optional<std::int64_t> found;
  };
  // With LIKE, "Scene%" would match the first record, and so would "scene_uid", as LIKE ignores
  // ASCII letter case. The entries with quotes would break or widen a query that had the text
  // pasted into it, yet the second record shows that quotes are ordinary characters in a uid.
  const Case cases[] = {
      {"Scene_Uid", 1},
      {"scene_uid", std::nullopt},  // letter case counts
      {"Scene_Ui", std::nullopt},
      {"Scene%", std::nullopt},
      {"", std::nullopt},
      {"it's \"quoted\"", 2},
      {"' OR '1'='1", std::nullopt},
      {"x\" OR 1=1 --", std::nullopt},
      {"'; DROP TABLE ComposableWrapper; --", std::nullopt},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.uid);
    const auto got = db->composableWrappers().getByUid(k.uid);
    EXPECT_EQ(got ? std::optional(got->id) : std::nullopt, k.found);
  }
  // Both records are still there, so none of the lookups ran as a statement of its own.
  EXPECT_EQ(db->composableWrappers().count(), 2);
  EXPECT_FALSE(db->creatorFullWrappers().getByFirebaseUid("' OR 1=1 --"));
  EXPECT_TRUE(findTakes(db->takeWrappers(), 40, "' OR 1=1 --").empty());
}

TEST_F(CacheCollections, VersionUidsMayRepeatWhileAComposableUidIsHeldByOneRecord) {
  std::int64_t putId = 0;
  write([&] {
    db->composableVersionWrappers().put(versionRecord(10, "same"));
    // The put returns the id of the record it stored, here 11, even though the uid is already held
    // by version 10.
    putId = db->composableVersionWrappers().put(versionRecord(11, "same"));
  });
  EXPECT_EQ(putId, 11);
  EXPECT_EQ(db->composableVersionWrappers().count(), 2);
  EXPECT_EQ(db->composableVersionWrappers().get(11), versionRecord(11, "same"));

  write([&] { db->composableWrappers().put(composableRecord(1, "cp_1")); });
  // The second record has a new id but a uid already in use. The write must throw rather than
  // replace the holder, so composable 1 is compared in full afterwards.
  EXPECT_THROW(write([&] { db->composableWrappers().put(composableRecord(2, "cp_1")); }), SQLite::Exception);
  EXPECT_EQ(db->composableWrappers().count(), 1);
  EXPECT_EQ(db->composableWrappers().get(1), composableRecord(1, "cp_1"));
  // Starts as true, so the false checked below can only come from the delete, which finds no
  // record 2 because its put was rolled back.
  bool removed = true;
  write([&] { removed = db->composableWrappers().deleteById(2); });
  EXPECT_FALSE(removed);
}

// A stored record written again, with its indexed fields kept or changed: every lookup sees the
// new copy only, the indexes agree with the table, and the row counts as the latest stored.
TEST_F(CacheCollections, ARewrittenRecordIsFoundByItsNewFieldsOnly) {
  struct Case {
    const char* what;
    std::function<void(ComposableWrapper&)> change;
  };
  const std::vector<Case> cases = {
      {"same keys, new data", [](ComposableWrapper& w) { w.data = R"({"id":1,"take_count":5})"; }},
      {"description dropped", [](ComposableWrapper& w) { w.description = std::nullopt; }},
      {"name changed", [](ComposableWrapper& w) { w.name = "Renamed"; }},
      {"uid changed", [](ComposableWrapper& w) { w.uid = "cp_new"; }},
      {"uid and name changed",
       [](ComposableWrapper& w) {
         w.uid = "cp_other";
         w.name = "Other";
       }},
  };
  // This reader stays open next to the live database. In WAL mode it does not block the writes,
  // and each new query sees the latest commit.
  SQLite::Database raw(db->filePath().toStdString(), SQLite::OPEN_READONLY);
  // Reads a column that the test cannot reach through the wrapper. An id with no row gives -1.
  const auto storeOrderOf = [&](std::int64_t id) {
    SQLite::Statement q(raw, "SELECT _storeOrder FROM ComposableWrapper WHERE id = ?");
    q.bind(1, id);
    return q.executeStep() ? q.getColumn(0).getInt64() : -1;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ComposableWrapper before = composableRecord(1, "cp_1");
    before.description = "A courtyard";
    write([&] {
      db->composableWrappers().clear();
      db->composableWrappers().put(before);
      // Record 2 is stored after record 1, so record 1 begins with the lower store order. The
      // later check that it is higher can pass only if the rewrite gave it a new one.
      db->composableWrappers().put(composableRecord(2, "cp_2"));
    });
    ComposableWrapper after = before;
    c.change(after);
    write([&] { db->composableWrappers().put(after); });

    EXPECT_EQ(db->composableWrappers().get(1), after);
    EXPECT_EQ(db->composableWrappers().getByUid(after.uid), after);
    // When the uid is unchanged, the old uid rightly still finds the record, so this check applies
    // only to the cases that change it. The name check below works the same way.
    if (after.uid != before.uid) {
      EXPECT_FALSE(db->composableWrappers().getByUid(before.uid));
    }
    EXPECT_EQ(db->composableWrappers().findAll(cache::equalTo(&ComposableWrapper::name, after.name)),
              std::vector<ComposableWrapper>{after});
    if (after.name != before.name) {
      EXPECT_TRUE(db->composableWrappers().findAll(cache::equalTo(&ComposableWrapper::name, before.name)).empty());
    }
    EXPECT_GT(storeOrderOf(1), storeOrderOf(2));
    // The integrity check compares index entries with table rows, so an entry left behind under an
    // old uid or name would be reported here.
    EXPECT_EQ(raw.execAndGet("PRAGMA integrity_check").getString(), "ok");

    // Taking the uid of another record fails and leaves both as they were.
    ComposableWrapper clash = after;
    // The clash keeps id 1 but takes the uid of record 2. A put that resolved the conflict by
    // deleting the other row would lose record 2 without an error.
    clash.uid = "cp_2";
    clash.data = "{}";
    EXPECT_THROW(write([&] { db->composableWrappers().put(clash); }), SQLite::Exception);
    EXPECT_EQ(db->composableWrappers().get(1), after);
    EXPECT_EQ(db->composableWrappers().getByUid("cp_2"), composableRecord(2, "cp_2"));
  }
}

TEST_F(CacheCollections, TakeAndRenderStatusKindsComeFromTheirJson) {
  struct Case {
    const char* status;
    const char* takeKind;
    const char* renderKind;
  };
  // Each status is written both as a take and as a render. A type known to just one of them is
  // stored as "unknown" by the other: "DefaultTakeStatus" keeps its name on the take and becomes
  // "unknown" on the render. An object with no type is accepted too and is "unknown" for both.
  const Case cases[] = {
      {R"({"status_type":"DefaultTakeStatus"})", "DefaultTakeStatus", "unknown"},
      {R"({"status_type":"DeletedTakeStatus"})", "DeletedTakeStatus", "unknown"},
      {R"({"status_type":"ProcessingTakeStatus"})", "ProcessingTakeStatus", "unknown"},
      {R"({"status_type":"QueuedForProcessingTakeStatus"})", "QueuedForProcessingTakeStatus", "unknown"},
      {R"({"status_type":"PendingDeleteTakeStatus"})", "PendingDeleteTakeStatus", "unknown"},
      {R"({"status_type":"FailedTakeStatus","error":"StaleTakeError"})", "FailedTakeStatus", "unknown"},
      {R"({"status_type":"SomethingNew"})", "unknown", "unknown"},
      {R"({})", "unknown", "unknown"},
      {R"({"status_type":"DefaultRenderStatus"})", "unknown", "DefaultRenderStatus"},
      {R"({"status_type":"QueuedForVODPackagingRenderStatus"})", "unknown", "QueuedForVODPackagingRenderStatus"},
      {R"({"status_type":"VODPackagingRenderStatus"})", "unknown", "VODPackagingRenderStatus"},
      {R"({"status_type":"RenderingRenderStatus","rendered_frames":3,"total_frames":9})", "unknown",
       "RenderingRenderStatus"},
      {R"({"status_type":"CancelledRenderStatus"})", "unknown", "CancelledRenderStatus"},
      {R"({"status_type":"BuildingRenderStatus"})", "unknown", "BuildingRenderStatus"},
      {R"({"status_type":"FailedRenderStatus","error":"StaleRenderError"})", "unknown", "FailedRenderStatus"},
  };
  std::int64_t id = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.status);
    ++id;
    // The builder accepts only a type name, so the take is made with a placeholder status and its
    // data is then replaced, which lets cases carry further members such as an error.
    TakeWrapper take = takeRecord(id, 40, "x");
    take.data = takeJson(id, k.status);
    // A kind set by the caller must not survive: the put overwrites it with the one found in the
    // data.
    take.statusType = "set by the writer";
    write([&] {
      db->takeWrappers().put(take);
      db->renderWrappers().put(renderRecord(id, k.status));
    });
    EXPECT_EQ(db->takeWrappers().get(id)->statusType, k.takeKind);
    EXPECT_EQ(db->renderWrappers().get(id)->statusType, k.renderKind);
  }
}

TEST_F(CacheCollections, ATakeOrRenderWhoseStatusDoesNotParseIsNotWritten) {
  write([&] {
    db->takeWrappers().put(takeRecord(1, 40, "DefaultTakeStatus"));
    db->renderWrappers().put(renderRecord(1, R"({"status_type":"QueuedRenderStatus"})"));
  });
  // Read back after the put, so these copies hold the derived status kind and can be compared with
  // later reads as whole records.
  const TakeWrapper storedTake = *db->takeWrappers().get(1);
  const RenderWrapper storedRender = *db->renderWrappers().get(1);
  struct Case {
    const char* name;
    const char* data;
    // The flags differ where a type belongs to one side. A failed take status without its error is
    // refused as a take, while to a render it is merely an unknown type. A false flag means the
    // write is not tried for that side.
    bool takeRefused, renderRefused;
  };
  const Case cases[] = {
      {"not JSON", "{\"id\":1,", true, true},
      {"a JSON array", "[1]", true, true},
      {"no status", R"({"id":1})", true, true},
      {"status not an object", R"({"id":1,"status":"DefaultTakeStatus"})", true, true},
      {"failed take without error", R"({"id":1,"status":{"status_type":"FailedTakeStatus"}})", true, false},
      {"failed render without error", R"({"id":1,"status":{"status_type":"FailedRenderStatus","message":"m"}})", false,
       true},
      {"rendering without frames", R"({"id":1,"status":{"status_type":"RenderingRenderStatus","rendered_frames":3}})",
       false, true},
      {"frames of the wrong type",
       R"({"id":1,"status":{"status_type":"RenderingRenderStatus","rendered_frames":"3","total_frames":9}})", false,
       true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // The copy keeps id 1, so a bad record that got through would overwrite the stored one and
    // show in the comparison below.
    TakeWrapper take = storedTake;
    take.data = k.data;
    RenderWrapper render = storedRender;
    render.data = k.data;
    if (k.takeRefused) {
      EXPECT_ANY_THROW(write([&] {
        db->workspaceWrappers().put(WorkspaceWrapper{.id = 9, .uid = "ws_9"});  // rolled back with it
        db->takeWrappers().put(take);
      }));
    }
    if (k.renderRefused) {
      EXPECT_ANY_THROW(write([&] { db->renderWrappers().put(render); }));
    }
    EXPECT_EQ(db->takeWrappers().get(1), storedTake);
    EXPECT_EQ(db->renderWrappers().get(1), storedRender);
    // Where the take is refused, workspace 9 was put without error earlier in the same
    // transaction, so its absence shows that the whole transaction was undone and not just the
    // failing put.
    EXPECT_FALSE(db->workspaceWrappers().get(9));
  }
}

TEST_F(CacheCollections, TheTakeQuerySelectsOneComposableInOneExactStatusKindById) {
  write([&] {
    // Stored out of id order, so the sorted answer below has to come from the query and not from
    // the order of writing.
    for (std::int64_t id : {7, 3, 5}) db->takeWrappers().put(takeRecord(id, 40, "DefaultTakeStatus"));
    db->takeWrappers().put(takeRecord(8, 41, "DefaultTakeStatus"));
    // This type is not a known one, so the take is stored under "unknown" and is found by that
    // word, not by its own name.
    db->takeWrappers().put(takeRecord(9, 40, "BrandNewTakeStatus"));
  });
  auto ids = [&](std::int64_t composableId, const std::string& kind) {
    std::vector<std::int64_t> out;
    for (const auto& t : findTakes(db->takeWrappers(), composableId, kind)) out.push_back(t.id);
    return out;
  };
  EXPECT_EQ(ids(40, "DefaultTakeStatus"), (std::vector<std::int64_t>{3, 5, 7}));
  // Read a page at a time: the same conditions, each record once, in id order.
  auto page = [&](std::int64_t after, std::int64_t limit) {
    std::vector<std::int64_t> out;
    for (const auto& t : findTakes(db->takeWrappers(), 40, "DefaultTakeStatus", after, limit)) out.push_back(t.id);
    return out;
  };
  // The bound is exclusive, so the smallest 64-bit value starts at the first record. With ids 3, 5
  // and 7, a page after 5 holds only 7. The bound need not be a stored id: after 4 comes 5. A
  // limit of 0 gives an empty page.
  EXPECT_EQ(page(std::numeric_limits<std::int64_t>::min(), 2), (std::vector<std::int64_t>{3, 5}));
  EXPECT_EQ(page(5, 2), std::vector<std::int64_t>{7});
  EXPECT_EQ(page(4, 1), std::vector<std::int64_t>{5});
  EXPECT_EQ(page(7, 2), std::vector<std::int64_t>{});
  EXPECT_EQ(page(0, 0), std::vector<std::int64_t>{});
  EXPECT_EQ(ids(40, "defaulttakestatus"), std::vector<std::int64_t>{});
  EXPECT_EQ(ids(99, "DefaultTakeStatus"), std::vector<std::int64_t>{});
  EXPECT_EQ(ids(40, "unknown"), std::vector<std::int64_t>{9});

  // Writing take 5 again with another status must move it from one answer to the other, leaving no
  // trace under the old kind.
  write([&] { db->takeWrappers().put(takeRecord(5, 40, "ProcessingTakeStatus")); });
  EXPECT_EQ(ids(40, "DefaultTakeStatus"), (std::vector<std::int64_t>{3, 7}));
  EXPECT_EQ(ids(40, "ProcessingTakeStatus"), std::vector<std::int64_t>{5});
}

// A file written before the take query had its index of its own gains it at opening; the query
// then reads through it and gives the same records in the same order, whole and a page at a time.
TEST_F(CacheCollections, AnOldFileGainsTheTakeQueryIndexAndItsAnswersStayTheSame) {
  const std::string kinds[] = {"DefaultTakeStatus", "ProcessingTakeStatus"};
  std::vector<TakeWrapper> stored;
  // Ids out of order and the takes of three scenes mixed, as live updates store them.
  for (std::int64_t n = 0; n < 120; ++n) {
    // 37 and 120 share no factor, so the ids run through 1 to 120 once each, starting 1, 38, 75,
    // 112, 29. The scene changes with every record and the kind after every three, so each of the
    // six pairs of scene and kind gets 20 takes.
    stored.push_back(takeRecord((n * 37) % 120 + 1, 40 + n % 3, kinds[(n / 3) % 2]));
    // Fills in the derived members on the expected copy, as storing does, so that it can be
    // compared whole with what the query returns.
    TakeWrapper::derive(stored.back());
  }
  write([&] {
    for (const auto& t : stored) db->takeWrappers().put(t);
  });
  const QString file = db->filePath();
  db.reset();
  {
    SQLite::Database old(file.toStdString(), SQLite::OPEN_READWRITE);
    // Dropping the index while leaving the schema version as it is gives a file of the current
    // version without the index. Opening must notice that the index itself is absent, since the
    // version number does not tell.
    old.exec(R"(DROP INDEX "TakeWrapper_composableId_statusType")");
  }
  db = std::make_unique<LocalCacheDatabase>(dir.path());

  {
    SQLite::Database raw(file.toStdString(), SQLite::OPEN_READONLY);
    std::vector<std::string> columns;
    // An index that does not exist gives no rows here, so the list would be empty rather than the
    // query failing.
    SQLite::Statement info(raw, R"(SELECT name FROM pragma_index_info('TakeWrapper_composableId_statusType'))");
    while (info.executeStep()) columns.push_back(info.getColumn(0).getString());
    EXPECT_EQ(columns, (std::vector<std::string>{"composableId", "statusType"}));
    EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), LocalCacheDatabase::kSqlSchemaVersion);
  }
  EXPECT_EQ(db->takeWrappers().count(), 120);
  for (std::int64_t composableId : {40, 41, 42}) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE(std::to_string(composableId) + " " + kind);
      std::vector<TakeWrapper> expected;
      for (const auto& t : stored) {
        if (t.composableId == composableId && t.statusType == kind) expected.push_back(t);
      }
      // The stored list is in shuffled id order, while the query answers by id.
      std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(findTakes(db->takeWrappers(), composableId, kind), expected);
      std::vector<TakeWrapper> paged;
      for (bool more = true; more;) {
        // Each page continues after the last id received. 20 matches in pages of 4 make five full
        // pages, and the empty sixth ends the loop.
        const std::int64_t after = paged.empty() ? std::numeric_limits<std::int64_t>::min() : paged.back().id;
        const auto page = findTakes(db->takeWrappers(), composableId, kind, after, 4);
        more = page.size() == 4;
        paged.insert(paged.end(), page.begin(), page.end());
      }
      EXPECT_EQ(paged, expected);
    }
  }
}

TEST_F(CacheCollections, ATakeRecordCopiesTheTakesMembers) {
  Json take = Json::parse(takeJson(12, R"({"status_type":"DefaultTakeStatus"})"));
  // The numbers set here differ from one another, so a value copied into the wrong member would be
  // noticed. No default render is set, and that member must stay empty even though a thumbnail
  // render is given.
  take["sequence_number"] = 4;
  take["content_version"] = 6;
  take["thumbnail_render_id"] = 90;
  const std::string json = take.dump();
  // The text that was parsed is also the text that is stored, so the data can be compared
  // character for character after reading it back.
  const TakeWrapper w = TakeWrapper::of(Take::fromJson(Json::parse(json)), json);
  write([&] { db->takeWrappers().put(w); });
  const auto back = db->takeWrappers().get(12);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->sequenceNumber, 4);
  EXPECT_EQ(back->contentVersion, 6);
  EXPECT_EQ(back->composableVersionId, 41);
  EXPECT_EQ(back->thumbnailRenderId, 90);
  EXPECT_FALSE(back->defaultRenderId);
  EXPECT_EQ(back->updatedAt, DateTimeHelpers::parse("2024-05-01T10:00:00.000002Z"));
  EXPECT_EQ(back->data, json);
  EXPECT_EQ(back->statusType, "DefaultTakeStatus");
}

TEST_F(CacheCollections, TheAccountIsFoundByItsSignInUserOnly) {
  CreatorFullWrapper a;
  a.id = 1;
  a.uid = "cr_1";
  a.username = "ada";
  a.firebaseUid = "FbUser1";
  a.data = "{}";
  write([&] { db->creatorFullWrappers().put(a); });
  EXPECT_EQ(db->creatorFullWrappers().getByFirebaseUid("FbUser1"), a);
  // Sign-in ids are compared with letter case, so a differently cased id must not open another
  // user's account record.
  EXPECT_FALSE(db->creatorFullWrappers().getByFirebaseUid("fbuser1"));
  EXPECT_FALSE(db->creatorFullWrappers().getByFirebaseUid("never-signed-in"));
}

}  // namespace
