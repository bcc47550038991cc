// The fake cloud program keeps what a run changed in its state file: the next start with the file
// takes the refresh tokens, the wallet and the created renders with their files, at the new port.

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "tests/tools/fake_cloud/cloud_client.h"

namespace vorlane::fake_cloud::testing {

namespace {

// Starts a fake cloud on a state file, changes it over HTTP, ends it, and starts another on the
// same file. StateFileRun ties one cloud to one client, so a test builds a run, checks started,
// and only then talks to the server. Refresh token, balance and render id pass from the first run
// to the second as local variables, and a run without the file is the counter-check. Broken state
// files must stop the start without being rewritten. The last test checks how the state report
// writes binary bodies.
const QString kStateRefreshPath = QStringLiteral("/securetoken.googleapis.com/v1/token?key=fake-api-key");

struct StateFileRun {
  explicit StateFileRun(const QString& file) {
    FakeCloudOptions options;
    options.heartbeatIntervalMs = 0;
    options.seedRenders = true;
    options.stateFile = file;
    cloud = std::make_unique<FakeCloud>(options);
    started = cloud->start(&error);
    // client stays null when the start fails, so refresh() may be called only after started was
    // checked.
    if (started) client = std::make_unique<CloudClient>(cloud->baseUrl());
  }

  Reply refresh(const std::string& token) {
    // Form decoding would turn a plus in the token into a space, so the token is percent-encoded.
    return client->post(
        kStateRefreshPath,
        "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(QString::fromStdString(token)),
        {{"Content-Type", "application/x-www-form-urlencoded"}});
  }

  // Members are destroyed in reverse order, so the client goes before the cloud it talks to.
  std::unique_ptr<FakeCloud> cloud;
  std::unique_ptr<CloudClient> client;
  bool started = false;
  QString error;
};

}  // namespace

TEST(StateFile, TheNextRunGoesOnFromWhatTheLastOneChanged) {
  QTemporaryDir dir;
  const QString file = dir.filePath("state/fake-cloud.json");
  std::string refreshToken;
  qint64 renderId = 0;
  qint64 balance = 0;
  {
    // The inner scope destroys this run before the second one opens the same file.
    StateFileRun first(file);
    ASSERT_TRUE(first.started) << first.error.toStdString();
    const Json signedIn = first.client->signInAccount(*first.cloud);
    refreshToken = signedIn["refreshToken"].get<std::string>();
    const QByteArray idToken = QByteArray::fromStdString(signedIn["idToken"].get<std::string>());
    const Reply created = first.client->rest(idToken, QStringLiteral("/render-api/v2/renders/create-still"),
                                             Json{{"take_id", 7010},
                                                  {"composable_version_id", 3112},
                                                  {"frame_start", 0},
                                                  {"render_resolution", "RenderResolution720"},
                                                  {"render_frame_file_format", "PngRenderBatchFrameFormatType"}});
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    renderId = created.json()["id"].get<qint64>();
    // The replies are not checked here. The finished status and the artifacts read after the
    // restart show that four steps were enough.
    for (int i = 0; i < 4; ++i)
      first.client->postJson(QStringLiteral("/_control/v1/renders/advance"), Json{{"render_id", renderId}});
    balance = first.client->rest(idToken, QStringLiteral("/creator-api/v2/creators/me-detail"))
                  .json()["render_token_balance"]["balance"]
                  .get<qint64>();
    EXPECT_EQ(balance, 127);
  }
  ASSERT_TRUE(QFile::exists(file));

  StateFileRun second(file);
  ASSERT_TRUE(second.started) << second.error.toStdString();
  const Reply refreshed = second.refresh(refreshToken);
  ASSERT_EQ(refreshed.status, 200) << refreshed.body.toStdString();
  // The token address answers with id_token, while the sign-in answers with idToken.
  const QByteArray idToken = QByteArray::fromStdString(refreshed.json()["id_token"].get<std::string>());
  EXPECT_EQ(second.client->rest(idToken, QStringLiteral("/creator-api/v2/creators/me-detail"))
                .json()["render_token_balance"]["balance"],
            balance);
  const Json render = second.cloud->seededRender(renderId);
  ASSERT_FALSE(render.is_null());
  EXPECT_EQ(render["status"]["status_type"], "DefaultRenderStatus");
  ASSERT_FALSE(render["artifacts"].empty());
  const std::string url = render["artifacts"][0]["download_url"].get<std::string>();
  // rfind at position 0 is a starts-with test. The added slash ends the port, so port 4000 does
  // not match 40001.
  EXPECT_EQ(url.rfind(second.cloud->baseUrl().toString().toStdString() + "/", 0), 0u) << url;
  EXPECT_EQ(
      second.client->get(QUrl(QString::fromStdString(url)).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority)).status,
      200)
      << url;
  // A cloud without the file starts from the seeds.
  StateFileRun fresh(QString{});
  ASSERT_TRUE(fresh.started);
  // The seeds know neither the token nor the render, so the second run can only have had them from
  // the file.
  EXPECT_EQ(fresh.refresh(refreshToken).status, 400);
  EXPECT_TRUE(fresh.cloud->seededRender(renderId).is_null());
}

TEST(StateFile, AFileThatIsNoKeptStateStopsTheStartAndStaysAsItWas) {
  QTemporaryDir dir;
  // The contents fail at different depths: no JSON at all, a version that is not accepted, and a
  // version 1 object that is refused all the same.
  for (const QByteArray& bytes :
       {QByteArray("not json"), QByteArray(R"({"version": 99})"), QByteArray(R"({"version": 1, "renders": {}})")}) {
    SCOPED_TRACE(bytes.toStdString());
    const QString file = dir.filePath("state.json");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    StateFileRun run(file);
    EXPECT_FALSE(run.started);
    EXPECT_TRUE(run.error.contains(file)) << run.error.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    f.close();
  }
}

TEST_F(FakeCloudTest, TheStateReportCarriesABinaryUploadAsBase64) {
  // The bytes 0xff and 0xfe never occur in UTF-8, so this body cannot stand in a JSON string as it
  // is. Hex also keeps the zero bytes, at which a plain literal would end.
  const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452ff00fe");
  client->post(QStringLiteral("/_storage/upload"), png, {{"Content-Type", "image/png"}});
  const Reply state = client->get(QStringLiteral("/_control/v1/state"));
  ASSERT_EQ(state.status, 200) << state.body.toStdString();
  EXPECT_EQ(state.json()["last_bodies"]["/_storage/upload"]["base64"], png.toBase64().toStdString());
}

}  // namespace vorlane::fake_cloud::testing
