// The fake's Blender scene versions: real files at signed addresses, whose source rebuilds the
// first scene tar from empty content and whose deltas turn it into the last; and the download
// faults.
#include "tests/tools/fake_cloud/cloud_client.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "app/hdiff/hpatchz.h"
#include "tools/fake_cloud/blender_scene_service.h"

namespace vorlane::fake_cloud::testing {
namespace {

std::string blenderTestMd5(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64().toStdString();
}

// Applies a delta with the application's patcher; empty `from` is empty old content.
QByteArray blenderTestPatch(const QByteArray& from, const QByteArray& delta) {
  // The folder is removed when the function returns, so the result is read into memory before
  // that.
  QTemporaryDir dir;
  const QString oldPath = dir.filePath("old"), diffPath = dir.filePath("diff"), outPath = dir.filePath("out");
  for (const auto& [path, bytes] : {std::pair{oldPath, from}, std::pair{diffPath, delta}}) {
    // The file object ends with each round, which closes the file and flushes its bytes before the
    // patcher opens it.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // An empty argument, not the path of an empty file, tells the patcher that there is no old
  // content. The arguments are named variables because argv keeps bare pointers into them during
  // the call.
  const QByteArray oldArg = from.isEmpty() ? QByteArray() : oldPath.toUtf8();
  const QByteArray diffArg = diffPath.toUtf8(), outArg = outPath.toUtf8();
  // The first entry takes the place of the program name, so five entries carry four real
  // arguments: the flag, old, diff and out.
  const char* argv[] = {"", "-f", oldArg.constData(), diffArg.constData(), outArg.constData()};
  EXPECT_EQ(hdiff::hpatchz(5, argv), 0);
  QFile out(outPath);
  EXPECT_TRUE(out.open(QIODevice::ReadOnly));
  return out.readAll();
}

class BlenderScenesTest : public FakeCloudTest {
 protected:
  // Seeds through the control address and picks the version from that answer. An unknown id
  // records a failure and gives a null Json, so the caller runs on.
  Json seeded(qint64 id) {
    const Json answer = client->postJson("/_control/v1/blender-versions/seed", Json::object()).json();
    for (const Json& v : answer["composable_versions"]) {
      if (v["id"] == id) return v;
    }
    ADD_FAILURE() << "no seeded version " << id;
    return Json();
  }
  // Cuts the base address off by its length, since the client takes a path. The address must
  // therefore begin with the cloud's base address; the signed query stays in place.
  Reply fetch(const Json& url) {
    return client->get(QString::fromStdString(url.get<std::string>()).mid(cloud->baseUrl().toString().size()));
  }
};

TEST_F(BlenderScenesTest, SourceAndDeltasRebuildTheFinalTarAndEveryFileMatchesItsChecksum) {
  for (const qint64 id : {3901, 3902}) {
    SCOPED_TRACE(id);
    const Json v = seeded(id);
    const Json& scene = v["composable_type"]["scene_type"];
    const Json& status = scene["blend_scene_status"];
    const Reply src = fetch(status["blend_src_download_url"]);
    ASSERT_EQ(src.status, 200);
    EXPECT_EQ(blenderTestMd5(src.body), status["blend_src_checksum"]);
    EXPECT_TRUE(src.body.startsWith("HDIFF13"));
    // The source is itself a delta, made against empty content, hence the HDIFF13 mark at its
    // start.
    QByteArray tar = blenderTestPatch({}, src.body);
    // The deltas form a chain: each applies to the result of the one before, so their listed order
    // matters. The final checksum belongs to the result of the last one.
    for (const Json& d : status["blend_deltas"]) {
      const Reply delta = fetch(d["delta_download_url"]);
      ASSERT_EQ(delta.status, 200);
      EXPECT_EQ(blenderTestMd5(delta.body), d["delta_checksum"]);
      tar = blenderTestPatch(tar, delta.body);
    }
    EXPECT_EQ(blenderTestMd5(tar), status["blend_final_checksum"]);
    // A tar header has its format mark at offset 257 and the entry's name at offset 0, so these
    // two checks show a real tar whose first entry is the scene.
    EXPECT_EQ(tar.mid(257, 5), "ustar");
    EXPECT_EQ(tar.left(11), "scene.blend");

    const Reply mesh = fetch(scene["environment_scan"]["mesh_download_url"]);
    EXPECT_EQ(blenderTestMd5(mesh.body), scene["environment_scan"]["mesh_checksum"]);
    const Json& hdr = v["ar_sky"]["artifacts"][0];
    EXPECT_EQ(hdr["artifact_type"], "hdr_asset");
    EXPECT_EQ(blenderTestMd5(fetch(hdr["download_url"]).body), hdr["checksum"]);
    // Only a signed address serves the file.
    const QString unsigned_ =
        QString::fromStdString(status["blend_src_download_url"].get<std::string>()).section('?', 0, 0);
    // Cutting the address at the question mark keeps the right path but drops the signature, so
    // the 403 comes from the missing signature and not from a wrong name.
    EXPECT_EQ(client->get(unsigned_.mid(cloud->baseUrl().toString().size())).status, 403);
  }
  // The detail read serves the seeded record.
  const Reply detail =
      client->rest(QByteArray::fromStdString(client->signInAccount(*cloud)["idToken"].get<std::string>()),
                   "/composable-api/v2/composable-versions/detail/3902");
  EXPECT_EQ(detail.status, 200);
  EXPECT_EQ(detail.json()["composable_id"], 390);
}

TEST_F(BlenderScenesTest, AVersionAddedFromAGivenTarServesThatTar) {
  // Two entries of different size are packed here, and the source alone must give back the same
  // bytes, with no delta applied.
  const QByteArray tar = blenderSceneTar({{"scene.blend", QByteArray(5000, 'b')}, {"notes.txt", "hello\n"}});
  const Json answer = client
                          ->postJson("/_control/v1/blender-versions/add",
                                     {{"tar_base64", tar.toBase64().toStdString()}, {"hdr", false}, {"mesh", false}})
                          .json();
  const Json& v = answer["composable_version"];
  // The false hdr and mesh flags leave the keys out altogether, so readers must test for their
  // presence.
  EXPECT_FALSE(v.contains("ar_sky"));
  const Json& status = v["composable_type"]["scene_type"]["blend_scene_status"];
  EXPECT_FALSE(v["composable_type"]["scene_type"].contains("environment_scan"));
  EXPECT_EQ(status["blend_final_checksum"], blenderTestMd5(tar));
  EXPECT_EQ(blenderTestPatch({}, fetch(status["blend_src_download_url"]).body), tar);
  // A body without a tar is refused.
  EXPECT_EQ(client->postJson("/_control/v1/blender-versions/add", Json::object()).status, 400);
}

TEST_F(BlenderScenesTest, DownloadFaultsCorruptCutAndSlowTheNextMatchingBodies) {
  const Json v = seeded(3901);
  const Json& url = v["composable_type"]["scene_type"]["environment_scan"]["mesh_download_url"];
  // The intact body is fetched before any fault is set, as the measure for the later ones.
  const QByteArray good = fetch(url).body;
  ASSERT_FALSE(good.isEmpty());

  // A fault waits for the next matching download and is then spent, so each one is followed by its
  // own fetch.
  client->postJson("/_control/v1/downloads/faults", {{"key", "workshop-mesh"}, {"corrupt", true}});
  const Reply corrupt = fetch(url);
  // Status and length look normal for a corrupt body; only comparing the content or its checksum
  // reveals the damage.
  EXPECT_EQ(corrupt.status, 200);
  EXPECT_EQ(corrupt.body.size(), good.size());
  EXPECT_NE(corrupt.body, good);

  client->postJson("/_control/v1/downloads/faults", {{"key", "workshop-mesh"}, {"cut_after", 100}});
  const Reply cut = fetch(url);
  // A cut shows as a network error, with at most the first 100 bytes delivered.
  EXPECT_NE(cut.error, QNetworkReply::NoError);
  EXPECT_LE(cut.body.size(), 100);

  client->postJson("/_control/v1/downloads/faults",
                   {{"key", "workshop-mesh"}, {"slow", {{"chunk_bytes", 1024}, {"interval_ms", 10}}}});
  const Reply slow = fetch(url);
  EXPECT_EQ(slow.body, good);

  // Each fault was used once.
  EXPECT_EQ(fetch(url).body, good);
  // A key that names no fault is refused.
  EXPECT_EQ(client->postJson("/_control/v1/downloads/faults", {{"key", "x"}}).status, 400);
}

// A trickled body is sent slice by slice, however large: 120 MiB in 32 KiB slices arrives whole.
TEST_F(BlenderScenesTest, ASlowLargeDownloadReachesTheClientWhole) {
  QByteArray block(1 << 20, Qt::Uninitialized);
  // The shift makes rows of 512 bytes differ: byte 0 is 0, while byte 512 is 1, as 512 * 131 ends
  // in a zero byte and 512 >> 9 is 1. Without it the pattern would repeat every 256 bytes and hide
  // a misplaced slice.
  for (int i = 0; i < block.size(); ++i) block[i] = char((i * 131) ^ (i >> 9));
  QByteArray large;
  large.reserve(120 * block.size());
  for (int i = 0; i < 120; ++i) large += block;
  cloud->storeFile(QStringLiteral("slow/large.bin"), large);
  // 120 MiB in 32 KiB slices makes 3840 slices, so the 1 ms intervals alone add up to nearly 4
  // seconds. The key is just the front part of the stored name.
  client->postJson("/_control/v1/downloads/faults",
                   {{"key", "slow/large"}, {"slow", {{"chunk_bytes", 32 * 1024}, {"interval_ms", 1}}}});
  const Reply slow = fetch(Json(cloud->signedDownloadUrl(QStringLiteral("slow/large.bin")).toStdString()));
  EXPECT_EQ(slow.status, 200);
  EXPECT_EQ(slow.body.size(), large.size());
  // A plain comparison inside EXPECT_TRUE keeps a failure from printing two bodies of 120 MiB.
  EXPECT_TRUE(slow.body == large);
}

}  // namespace
}  // namespace vorlane::fake_cloud::testing
