// The seeded renders: records the application reads, with a real file behind every address.
#include "tests/tools/fake_cloud/cloud_client.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "app/data_models/renders/render.h"
#include "app/data_models/renders/render_peek.h"
#include "gql/renders/render_peek.h"
#include "gql/takes/batch_export_take.h"
#include "tools/fake_cloud/render_seed.h"
#include "tools/fake_cloud/take_seed.h"

namespace vorlane::fake_cloud::testing {
namespace render_seed_test {
namespace {

// Starts a fake cloud with its seeded renders switched on and checks them from two ends: the raw
// JSON records against the files their addresses serve, and the same records read through the
// application's own models. A test takes a record from the cloud by id, cuts the server's base URL
// off a download address and fetches the rest through the client. The cloud must have started
// before the client is built, because the client is given the running server's base URL. The last
// test does without the fixture, since the clouds it builds are expected not to start.
class RenderSeedTest : public ::testing::Test {
 protected:
  // A failed start stops here at the assertion, and GoogleTest then skips the test body, so the
  // tests can use both pointers without checking them.
  void SetUp() override {
    FakeCloudOptions options;
    options.heartbeatIntervalMs = 0;
    options.seedRenders = true;
    cloud = std::make_unique<FakeCloud>(options);
    QString error;
    ASSERT_TRUE(cloud->start(&error)) << error.toStdString();
    client = std::make_unique<CloudClient>(cloud->baseUrl());
  }

  // Cuts by length and compares nothing, so the address has to begin with the base URL: with a
  // base of 21 characters, the first 21 are dropped. The query stays on, and with it the
  // signature.
  QString pathOf(const std::string& url) const {
    return QString::fromStdString(url).mid(cloud->baseUrl().toString().size());
  }

  // Members are destroyed in reverse order, so the client goes before the server it talks to.
  std::unique_ptr<FakeCloud> cloud;
  std::unique_ptr<CloudClient> client;
};

// What a file of each kind starts with.
bool looksLike(const std::string& typeKey, const QByteArray& b) {
  // A prefix match, so one rule covers each key that begins with BeautyPass. Both ends of the JPEG
  // are checked, so a file cut short fails as well.
  if (typeKey.find("BeautyPass") == 0 || typeKey == "ThumbnailRenderArtifactType")
    return b.startsWith("\xff\xd8\xff") && b.endsWith("\xff\xd9");
  // An MP4 opens with a four-byte box size, so the box type is at offset 4.
  if (typeKey == "VideoRenderArtifactType") return b.mid(4, 4) == "ftyp";
  // The end tag marks a playlist as complete; without it a player would treat it as live and keep
  // reloading it.
  if (typeKey == "HlsHqRenderArtifactType") return b.startsWith("#EXTM3U") && b.contains("#EXT-X-ENDLIST");
  // Bytes 4 to 7 of a RIFF file hold its size, so the format name is read at offset 8.
  if (typeKey == "AudioMixdownLinearPCMRenderArtifactType") return b.startsWith("RIFF") && b.mid(8, 4) == "WAVE";
  if (typeKey == "MultilayerExrFrameRenderArtifactType") return b.startsWith("\x76\x2f\x31\x01");
  // The frames are counted by their EXR signature in the raw archive bytes. That finds all three
  // only while the entries are stored uncompressed.
  if (typeKey == "MultilayerExrFramesZipRenderArtifactType")
    return b.startsWith("PK\x03\x04") && b.count("\x76\x2f\x31\x01") == 3;
  // A kind without a rule fails, so a new artifact type in the seed needs its signature added
  // here.
  return false;
}

TEST_F(RenderSeedTest, EveryArtifactAddressServesItsFileWithTheRecordsChecksum) {
  const qint64 ids[] = {9101, 9102, 9103, 9104, 9105, 9106};
  // Loaded apart from the running server, so the take fields copied into a render are compared
  // with the takes themselves.
  const TakeSeed takes = TakeSeed::fromDefaultData();
  int files = 0;
  for (const qint64 id : ids) {
    const Json render = cloud->seededRender(id);
    ASSERT_TRUE(render.is_object()) << id;
    EXPECT_EQ(render["composable_version_id"], 3101);
    // Video renders of the seeded video take, still ones of the still take.
    const bool video = render["render_type"]["render_type_key"] != "StillRenderType";
    EXPECT_EQ(render["take_id"], video ? TakeSeed::kVideoTakeId : TakeSeed::kStillTakeId) << id;
    const Json* take = takes.take(render["take_id"].get<qint64>());
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(render["take_sequence_number"], (*take)["sequence_number"]);
    // A take without a name gives null here, and the render's take_name must then be null too.
    EXPECT_EQ(render["take_name"], take->value("name", Json()));
    EXPECT_EQ(render["composable_version_id"], (*take)["composable_version_id"]);
    for (const Json& a : render["artifacts"]) {
      const std::string kind = a["artifact_type"]["type_key"].get<std::string>();
      SCOPED_TRACE(std::to_string(id) + " " + kind);
      const Reply reply = client->get(pathOf(a["download_url"].get<std::string>()));
      ASSERT_EQ(reply.status, 200);
      // The checksum is computed over the bytes received, so a changed file with an old checksum
      // in its record fails.
      EXPECT_EQ(renderSeedChecksum(reply.body), a["checksum"].get<std::string>());
      EXPECT_TRUE(looksLike(kind, reply.body)) << reply.body.left(16).toHex().toStdString();
      // Unsigned, the same file is refused.
      EXPECT_EQ(client->get(pathOf(a["download_url"].get<std::string>()).section('?', 0, 0)).status, 403);
      ++files;
    }
  }
  // A render with an empty artifact list would pass the loop unchecked; the total over the six
  // renders rules that out.
  EXPECT_EQ(files, 14);
  EXPECT_TRUE(cloud->seededRender(9999).is_null());
}

TEST_F(RenderSeedTest, TheApplicationReadsEverySeededRender) {
  for (const qint64 id : {9101, 9102, 9103, 9104, 9105, 9106}) {
    SCOPED_TRACE(id);
    const Render r = Render::fromJson(cloud->seededRender(id));
    // Writes the model out and reads it back, so a compared field that toJson drops or alters
    // shows up as a difference.
    EXPECT_EQ(Render::fromJson(r.toJson()), r);
    for (const RenderArtifact& a : r.artifacts) {
      // The address's file is the one the artifact saves as.
      EXPECT_EQ(QString::fromStdString(a.downloadUrl).section('?', 0, 0).section('/', -1).toStdString(), a.filename());
      EXPECT_GT(a.downloadExpire.micros(), 0);
    }
  }
  // The next checks rely on particular records: 9101 has something to stream, 9102 has still
  // images, and 9103, 9104 and 9106 stand for rendering, failed and queued for packaging.
  EXPECT_TRUE(Render::fromJson(cloud->seededRender(9101)).streamArtifact());
  EXPECT_TRUE(Render::fromJson(cloud->seededRender(9102)).imageViewArtifact());
  EXPECT_TRUE(Render::fromJson(cloud->seededRender(9102)).stillPreviewArtifact());
  EXPECT_EQ(Render::fromJson(cloud->seededRender(9103)).status, RenderStatus::rendering(12, 30));
  EXPECT_EQ(Render::fromJson(cloud->seededRender(9104)).status,
            RenderStatus::failedStatus(RenderErrorType::timeout(), std::nullopt, "The render timed out."));
  EXPECT_EQ(Render::fromJson(cloud->seededRender(9106)).status, RenderStatus::queuedForVodPackaging());
}

// The same record is turned into a GraphQL peek and a JSON peek. Both must give one and the same
// RenderPeek, which must also match the fully read render.
TEST_F(RenderSeedTest, PeeksAndExportArtifactsAgreeWithTheRecord) {
  for (const qint64 id : {9101, 9102, 9103, 9104, 9105, 9106}) {
    SCOPED_TRACE(id);
    const Json seeded = cloud->seededRender(id);
    const Render render = Render::fromJson(seeded);
    const RenderPeek fromApi = RenderPeek::fromGql(*gql::GRenderPeekData::fromJson(renderSeedGqlPeek(seeded)));
    EXPECT_EQ(RenderPeek::fromJson(renderSeedPeekJson(seeded)), fromApi);
    EXPECT_EQ(fromApi.id, render.id);
    EXPECT_EQ(fromApi.updatedAt, render.updatedAt);
    EXPECT_EQ(fromApi.status, render.status);
    EXPECT_EQ(fromApi.renderTypeKey, render.renderType.text());
    // The rendering and the failed render have no thumbnail. 9106 has one although it is still
    // queued for packaging.
    EXPECT_EQ(fromApi.thumbnailDownloadUrl.has_value(), id != 9103 && id != 9104);

    // The artifacts are wrapped under the mutation's field name, so they pass through the parser
    // for a real reply.
    const auto data =
        gql::GBatchExportTakeReq::parseData(Json{{"batchExportTake", {{"artifacts", renderSeedGqlArtifacts(seeded)}}}});
    const auto& artifacts = data->batchExportTake().artifacts();
    // Must stop on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(artifacts.size(), render.artifacts.size());
    for (std::size_t i = 0; i < artifacts.size(); ++i) {
      EXPECT_EQ(RenderArtifact::fromGql(artifacts[i]), render.artifacts[i]);
      EXPECT_EQ(RenderArtifact::fromGql(artifacts[i]).artifactType.text(), render.artifacts[i].artifactType.text());
    }
  }
}

TEST_F(RenderSeedTest, PlaylistSegmentsLieBesideItAndOpenWithCookies) {
  const Json render = cloud->seededRender(9101);
  std::string url;
  for (const Json& a : render["artifacts"]) {
    if (a["artifact_type"]["type_key"] == "HlsHqRenderArtifactType") url = a["download_url"].get<std::string>();
  }
  ASSERT_FALSE(url.empty());
  const QByteArray playlist = client->get(pathOf(url)).body;
  QStringList segments;
  for (const QByteArray& line : playlist.split('\n')) {
    // In a playlist, lines starting with # are tags or comments and the others are segment
    // addresses. Trimming also removes a carriage return.
    if (!line.isEmpty() && !line.startsWith('#')) segments << QString::fromUtf8(line.trimmed());
  }
  ASSERT_GE(segments.size(), 2);
  // Drops the query and then the file name, leaving the playlist's folder.
  const QString folder = QString::fromStdString(url).section('?', 0, 0).section('/', 0, -2);
  for (const QString& segment : segments) {
    // Segment names are relative to the playlist, so each is appended to the playlist's own
    // storage folder.
    const auto stored = cloud->storedFile(QStringLiteral("renders/9101/hls_hq/") + segment);
    ASSERT_TRUE(stored) << segment.toStdString();
    EXPECT_EQ(stored->at(0), 0x47) << "an MPEG-TS packet starts with its sync byte";
  }
  // The player sends the playlist's signed query as cookies.
  const QUrl signedUrl(QString::fromStdString(url));
  QByteArray cookie;
  // A query item Policy=abc becomes the cookie CloudFront-Policy=abc; and the others follow the
  // same pattern.
  for (const auto& [k, v] : QUrlQuery(signedUrl).queryItems())
    cookie += "CloudFront-" + k.toUtf8() + "=" + v.toUtf8() + ";";
  // The query is cut off, so the cookies alone have to open the file.
  EXPECT_EQ(client->get(pathOf(url).section('?', 0, 0), {{"Cookie", cookie}}).body, playlist);
  EXPECT_EQ(folder.section('/', -1), QStringLiteral("hls_hq"));
}

TEST(RenderSeed, SeedsItCannotBackFailTheStart) {
  QString error;
  // The unchanged seed media must load first, so that the failures below come from the replaced
  // renders.json.
  const auto media = renderSeedMedia(&error);
  ASSERT_TRUE(media) << error.toStdString();

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A data folder whose renders.json names an artifact the seed cannot back.
  for (const QString& name : QDir(FakeCloud::defaultDataDir()).entryList(QDir::Files)) {
    ASSERT_TRUE(QFile::copy(QDir(FakeCloud::defaultDataDir()).filePath(name), dir.filePath(name)));
  }
  struct Case {
    const char* renders;
    const char* failure;
  };
  // The first case is a proper list holding an artifact type without a file to back it; the second
  // is valid JSON of the wrong shape, an object where a list belongs.
  const Case cases[] = {
      {R"([{"id":1,"artifacts":[{"download_url":"https://cdn.vorlane.example/renders/1/x.blend","checksum":"",
           "artifact_type":{"type_key":"SplatArtifact"}}]}])",
       "render 1 has an artifact the seed cannot back: SplatArtifact"},
      {R"({"id":1})", "is not a JSON list of render records"},
  };
  for (const auto& c : cases) {
    QFile f(dir.filePath(QStringLiteral("renders.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.renders);
    // Closed before the start, so the text has reached the disk when the cloud reads it.
    f.close();
    FakeCloudOptions options;
    options.dataDir = dir.path();
    options.heartbeatIntervalMs = 0;
    options.seedRenders = true;
    FakeCloud cloud(options);
    QString startError;
    EXPECT_FALSE(cloud.start(&startError));
    EXPECT_TRUE(startError.contains(QString::fromUtf8(c.failure))) << startError.toStdString();
    // After a refused start the port still reads 0.
    EXPECT_EQ(cloud.port(), 0);
  }
}

}  // namespace

}  // namespace render_seed_test
}  // namespace vorlane::fake_cloud::testing
