// The seeded takes: records the application reads as they stand, and real files behind every
// signed address.
#include "tests/tools/fake_cloud/cloud_client.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <set>

#include "app/data_models/composables/dep_helpers.h"
#include "app/data_models/takes/take.h"
#include "app/data_models/takes/take_peek.h"
#include "gql/takes/take_peek.h"
#include "tools/fake_cloud/take_seed.h"

namespace vorlane::fake_cloud::testing {
namespace takes_test {
namespace {

// Checks the seeded takes at two levels: straight from TakeSeed, and as a running FakeCloud serves
// them. The records pass through the application's own Take and TakePeek, so a change on either
// side that breaks the reading shows up here. File bytes are compared by MD5 in Base64, the form
// in which the records keep their checksums. For the failure cases the seed folder is copied,
// damaged in one place and loaded again, and both the loader and the cloud's start must refuse it.
std::string md5Of(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64().toStdString();
}

// A copy of the seed folder whose take_files can be edited.
QString copySeed(QTemporaryDir& dir) {
  const QString from = FakeCloud::defaultDataDir();
  // QFile::copy does not overwrite, so dir has to be empty for the copy to match the seed.
  for (const QString& name : QDir(from).entryList(QDir::Files)) QFile::copy(from + "/" + name, dir.filePath(name));
  // QFile::copy does not create folders either, so each one is made before its files are copied.
  QDir(dir.path()).mkpath("take_files");
  // One level of folders is followed, take_files/still_7001 for example. Files in deeper folders
  // would not be copied.
  for (const QString& sub : QDir(from + "/take_files").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QDir(dir.path()).mkpath("take_files/" + sub);
    for (const QString& name : QDir(from + "/take_files/" + sub).entryList(QDir::Files)) {
      QFile::copy(from + "/take_files/" + sub + "/" + name, dir.filePath("take_files/" + sub + "/" + name));
    }
  }
  // The path is good only as long as the caller keeps dir, which removes the folder when it is
  // destroyed.
  return dir.path();
}

}  // namespace

TEST(TakeSeedData, RecordsReadAsTakesAndWriteBackUnchanged) {
  const TakeSeed seed = TakeSeed::fromDefaultData();
  // Type and status are gathered as pairs in a set, so repeated pairs count once, and a new kind
  // in the seed fails the comparison just as a missing one does.
  std::set<std::string> kinds;
  for (const Json& json : seed.takes()) {
    const Take take = Take::fromJson(json);
    // Every key in the service's order, so the seed is what the service sends.
    EXPECT_EQ(take.toJson().dump(), json.dump()) << take.uid;
    kinds.insert(std::string(take.takeType.text()) + " " + std::string(take.status.text()));
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"StillARTakeType DefaultTakeStatus", "VideoARTakeType DefaultTakeStatus",
                                          "PlaceholderTakeType ProcessingTakeStatus"}));
  struct Case {
    qint64 id;
    const char* uid;
    qint64 composableId;
    qint64 sequenceNumber;
    // How many files the take's record refers to; 0 for the take that is still processing.
    std::size_t files;
  };
  const Case cases[] = {
      {TakeSeed::kStillTakeId, "tk_courtyard_1", 301, 10, 5},
      {TakeSeed::kVideoTakeId, "tk_courtyard_2", 301, 3, 6},
      {TakeSeed::kProcessingTakeId, "tk_courtyard_3", 301, 11, 0},
      {TakeSeed::kWorkshopTakeId, "tk_workshop_1", 390, 1, 2},
  };
  for (const auto& c : cases) {
    // The lookup is dereferenced below, so a missing take must end the test here.
    ASSERT_TRUE(seed.take(c.id)) << c.id;
    EXPECT_EQ(seed.takeByUid(c.uid), seed.take(c.id));
    EXPECT_EQ((*seed.take(c.id))["composable_id"], c.composableId);
    EXPECT_EQ((*seed.take(c.id))["sequence_number"], c.sequenceNumber);
    const std::vector<TakeSeedFile> files = seed.filesOf(c.id);
    EXPECT_EQ(files.size(), c.files) << c.uid;
    // The checksum is worked out again from the bytes and not taken on trust from the record.
    for (const TakeSeedFile& f : files) EXPECT_EQ(md5Of(f.bytes), f.checksum) << f.key;
  }
  // The two stills share their frame data: one file, one checksum.
  EXPECT_EQ(seed.filesOf(TakeSeed::kStillTakeId)[0].checksum, seed.filesOf(TakeSeed::kWorkshopTakeId)[0].checksum);
}

TEST_F(FakeCloudTest, EverySeededTakeFileIsServedAtItsSignedAddress) {
  const QString deps = "/deps/";
  // The processing take is left out, since it has no files to serve.
  for (const qint64 id : {TakeSeed::kStillTakeId, TakeSeed::kVideoTakeId, TakeSeed::kWorkshopTakeId}) {
    const Json json = cloud->seededTake(id);
    ASSERT_TRUE(json.is_object()) << id;
    // In the seed a file is written as storage: and its path. None of these marks may be left once
    // the cloud has put signed addresses in their place.
    EXPECT_EQ(json.dump().find("storage:"), std::string::npos) << json.dump();
    const Take take = Take::fromJson(json);
    // What a download of the take fetches: matte, frame data, backplate, audio, depths.
    const std::vector<FileDownloadRequest> deps_ = DepHelpers::getTakeDeps(take, deps);
    // Equal counts show that the application finds every seeded file in the record.
    EXPECT_EQ(deps_.size(), TakeSeed::fromDefaultData().filesOf(id).size()) << id;
    for (const FileDownloadRequest& request : deps_) {
      // The expiry is measured against the real time, so the addresses have to be usable now.
      EXPECT_GT(request.urlExpiresAt, Instant::fromQDateTime(QDateTime::currentDateTimeUtc())) << request.toString();
      const Reply reply =
          client->get(QUrl(QString::fromStdString(request.url)).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority));
      ASSERT_EQ(reply.status, 200) << request.toString();
      EXPECT_EQ(md5Of(reply.body), request.checksum) << request.toString();
      // Unsigned, the same file is refused.
      const QString bare = QUrl(QString::fromStdString(request.url)).path();
      // path() drops the query and with it the signature, so the file that was just served must
      // now be refused.
      EXPECT_EQ(client->get(bare).status, 403) << bare.toStdString();
    }
  }
  EXPECT_TRUE(cloud->seededTake(9999).is_null());
  EXPECT_EQ(Take::fromJson(cloud->seededTake(TakeSeed::kProcessingTakeId)).status, TakeStatus::processingStatus());
}

TEST(TakeSeedData, ASeedWhoseFilesDisagreeIsRefused) {
  struct Case {
    // Edits the copied folder. It returns nothing, as ASSERT_TRUE requires, and a failed assertion
    // leaves only the lambda and not the test.
    std::function<void(const QString& dir)> damage;
    const char* error;
  };
  const Case cases[] = {
      {[](const QString& dir) {
         QFile f(dir + "/take_files/video_7002/depth.zip");
         ASSERT_TRUE(f.open(QIODevice::Append));
         // One more byte changes the file's MD5, while the record keeps the old one.
         f.write("x");
       },
       "the video_ar_depth_checksum of take 7002 is not the checksum"},
      {[](const QString& dir) { QFile::remove(dir + "/take_files/still_7001/human_matte.png"); },
       "cannot read take file"},
      {[](const QString& dir) {
         QFile f(dir + "/takes.json");
         ASSERT_TRUE(f.open(QIODevice::ReadOnly));
         QByteArray text = f.readAll();
         f.close();
         // The new path leads to a file that does exist in the copy, so the refusal can only come
         // from the form of the path and not from a failed read.
         text.replace("storage:still_7001/depth.exr", "storage:../takes.json");
         // Each replacement shortens the text by 7 characters, from 20 to 13, so the old content
         // must go or its tail would stay behind.
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         f.write(text);
       },
       "take file ../takes.json is not a plain relative path"},
  };
  for (const auto& c : cases) {
    // A new folder for each case keeps one damage from adding to the next.
    QTemporaryDir dir;
    c.damage(copySeed(dir));
    QString error;
    EXPECT_FALSE(TakeSeed::load(dir.path(), &error));
    // Only a part of the message is compared, because the rest may differ from case to case.
    EXPECT_TRUE(error.contains(QString::fromLatin1(c.error))) << error.toStdString();
    FakeCloudOptions options;
    options.dataDir = dir.path();
    options.heartbeatIntervalMs = 0;
    // The same folder must also stop a whole cloud from starting, not only the loader.
    FakeCloud refused(options);
    EXPECT_FALSE(refused.start());
  }
}

}  // namespace takes_test

namespace vorlane::fake_cloud::testing {

TEST_F(FakeCloudTest, ASeededScenesTakeFeedListsItsSeededTakes) {
  const QByteArray account = QByteArray::fromStdString(client->signInAccount(*cloud)["idToken"].get<std::string>());
  const std::string query =
      "query GetTakeFeedPeek($skip: Int, $limit: Int, $feed_filter_in: TakeFeedFilterInput!) { "
      "getTakePeekFeed(skip: $skip, limit: $limit, feed_filter_in: $feed_filter_in) { __typename id uid "
      "content_version "
      "sequence_number created_at updated_at nested_updated_at status { __typename ... on DefaultTakeStatus { message "
      "} "
      "... on ProcessingTakeStatus { message } ... on FailedTakeStatus { message error stack_trace } } "
      "thumbnail_download_url aspect_ratio_as_fraction take_type_key take_duration_seconds } }";
  // Asks for one composable's takes under a given token, so the same query can be repeated for
  // another account.
  const auto page = [&](const QByteArray& token, const char* composableUid) {
    const Json vars = {{"skip", 0}, {"limit", 64}, {"feed_filter_in", {{"composable_uid", composableUid}}}};
    return client->graphql(token, query, "GetTakeFeedPeek", vars).json()["data"]["getTakePeekFeed"];
  };
  const Json items = page(account, "c_courtyard_dusk");
  // Three of the four seeded takes: tk_workshop_1 belongs to composable 390. The check also keeps
  // expected[i] within its bounds below.
  ASSERT_EQ(items.size(), 3u) << items.dump();
  struct Expected {
    const char* uid;
    qint64 sequenceNumber;
    TakeStatus status;
    std::optional<qint64> duration;
  };
  // The order is that of the feed, which here does not follow the sequence numbers 10, 3 and 11.
  const Expected expected[] = {{"tk_courtyard_1", 10, TakeStatus::defaultStatus(), std::nullopt},
                               {"tk_courtyard_2", 3, TakeStatus::defaultStatus(), 1},
                               {"tk_courtyard_3", 11, TakeStatus::processingStatus(), std::nullopt}};
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TakePeek peek = TakePeek::fromGql(*gql::GTakePeekData::fromJson(items[i]));
    // The full record is fetched by the id from the feed, so the short and the long form of a take
    // are held against each other.
    const Take take = Take::fromJson(cloud->seededTake(peek.id));
    EXPECT_EQ(peek.uid, expected[i].uid);
    EXPECT_EQ(peek.uid, take.uid);
    EXPECT_EQ(peek.sequenceNumber, expected[i].sequenceNumber);
    EXPECT_EQ(peek.status, expected[i].status) << peek.uid;
    // Only the video has a duration; for the still and the processing take it must be absent and
    // not 0.
    EXPECT_EQ(peek.takeDurationSeconds, expected[i].duration) << peek.uid;
    EXPECT_EQ(peek.takeTypeKey, take.takeType.text());
    EXPECT_EQ(peek.updatedAt, take.updatedAt);
  }
  // Another account asking for the same scene gets an empty list and not the owner's takes.
  EXPECT_TRUE(
      page(QByteArray::fromStdString(client->signInAccount(*cloud, QStringLiteral("bo"))["idToken"].get<std::string>()),
           "c_courtyard_dusk")
          .empty());
}

}  // namespace vorlane::fake_cloud::testing

}  // namespace vorlane::fake_cloud::testing
