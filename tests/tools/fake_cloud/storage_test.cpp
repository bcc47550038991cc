// Upload slots: the multipart post is stored, and served only with a valid signed query.
#include "tests/tools/fake_cloud/cloud_client.h"
#include "tools/fake_cloud/render_media.h"

#include <QCryptographicHash>
#include <QHttpMultiPart>
#include <QNetworkRequest>

namespace vorlane::fake_cloud::testing {
namespace {

// Plays the client's side of an upload: a slot is asked for by GraphQL with the content's MD5, its
// fields are posted back with the file as a multipart form, and the stored file is fetched with a
// signed query or with the same values as cookies. createSlot() comes before upload(), and both
// need the same content, because the slot is bound to the checksum. The refusal tests break one
// thing at a time, or move the cloud's clock past a lifetime. The last test follows an uploaded
// thumbnail into the asset made from it.
struct Slot {
  std::string uid;
  QString url;
  Json fields;
};

class StorageTest : public FakeCloudTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, since the sign-in already needs the running cloud and its
    // client.
    FakeCloudTest::SetUp();
    account = QByteArray::fromStdString(client->signInAccount(*cloud)["idToken"].get<std::string>());
  }

  Slot createSlot(const QByteArray& content, const char* fileClass = "scene_blend_delta") {
    // The checksum is the Base64 text of the 16 raw digest bytes, 24 characters, and not the usual
    // hex form.
    const QByteArray checksum = QCryptographicHash::hash(content, QCryptographicHash::Md5).toBase64();
    const Json vars = {{"upload_slot_in", {{"checksum", checksum.toStdString()}, {"file_class", fileClass}}}};
    const Json slot =
        client->graphql(account, kCreateUploadSlot, "CreateUploadSlot", vars).json()["data"]["createUploadSlot"];
    // The form fields arrive as JSON text inside the JSON answer, so they are parsed a second
    // time.
    return {slot["uid"].get<std::string>(), QString::fromStdString(slot["upload_params"]["url"].get<std::string>()),
            Json::parse(slot["upload_params"]["fields"].get<std::string>())};
  }

  // Fields first, then the file part, as the upload code sends them.
  Reply upload(const Slot& slot, const QByteArray& content, const Json& fieldOverrides = Json::object(),
               bool fileFirst = false) {
    // The multipart object is read while the request is being sent, so it must outlive the post()
    // call and cannot live on the stack.
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"scene.delta\""));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    filePart.setBody(content);
    // A form post of this kind expects the file as its last part. fileFirst breaks that order for
    // the refusal test.
    if (fileFirst) multi->append(filePart);
    Json fields = slot.fields;
    // update() replaces fields of the same name and adds new ones, in a copy, so the slot stays
    // usable. Overriding only key, for example, leaves the signature that was made for the old
    // key.
    fields.update(fieldOverrides);
    for (const auto& [name, value] : fields.items()) {
      QHttpPart part;
      part.setHeader(QNetworkRequest::ContentDispositionHeader,
                     QStringLiteral("form-data; name=\"%1\"").arg(QString::fromStdString(name)));
      // dump() would put quotes around a string, so strings are sent bare and only other values as
      // JSON text.
      part.setBody(QByteArray::fromStdString(value.is_string() ? value.get<std::string>() : value.dump()));
      multi->append(part);
    }
    if (!fileFirst) multi->append(filePart);
    QNetworkReply* reply = client->network().post(QNetworkRequest(QUrl(slot.url)), multi);
    // The reply now owns the form and deletes it together with itself.
    multi->setParent(reply);
    return client->send(reply);
  }

  // Cuts off as many characters as the base address has, without looking at them, so url must
  // begin with it. The rest is not parsed or encoded again, which leaves the signed query exactly
  // as it was issued.
  QString pathOf(const QString& url) const { return url.mid(cloud->baseUrl().toString().size()); }

  QByteArray account;
};

TEST_F(StorageTest, UploadedFileIsStoredAndServedWithItsSignedQuery) {
  const QByteArray content = "binary delta \x00\x01\x02 bytes";
  const Slot slot = createSlot(content);
  const Reply posted = upload(slot, content);
  EXPECT_EQ(posted.status, 204) << posted.body.toStdString();
  EXPECT_TRUE(posted.body.isEmpty());

  const auto key = cloud->uploadedKey(QString::fromStdString(slot.uid));
  // The key is optional, and this check must pass before it is dereferenced below.
  ASSERT_TRUE(key);
  EXPECT_EQ(cloud->storedFile(*key), content);
  const QString signedUrl = cloud->signedDownloadUrl(*key);
  const Reply download = client->get(pathOf(signedUrl));
  EXPECT_EQ(download.status, 200);
  EXPECT_EQ(download.body, content);
}

// The request report is JSON: an upload's bytes stand there as their size and MD5, and the report
// keeps answering for the calls after it.
TEST_F(StorageTest, TheRequestReportShowsAnUploadsBytesAsSizeAndChecksum) {
  // The explicit length carries the content past the zero byte, where the constructor would
  // otherwise stop.
  const QByteArray content("\xff\xfe\x00 not UTF-8 \xc3", 16);
  const Slot slot = createSlot(content);
  ASSERT_EQ(upload(slot, content).status, 204);
  // The answer does not matter here. The call only puts a JSON body beside the binary one in the
  // report.
  client->post(QStringLiteral("/render-api/v2/renders/create-still"), R"({"take_id":1})");

  const auto uploads = cloud->requests(QStringLiteral("/_storage/upload"));
  ASSERT_EQ(uploads.size(), 1);
  const Reply report = client->get(QStringLiteral("/_control/v1/requests"));
  ASSERT_EQ(report.status, 200) << report.body.toStdString();
  const Json byPath = report.json()["by_path"];
  // The recorded body is the whole multipart form with its boundaries and fields, so size and MD5
  // are taken from it and not from content.
  EXPECT_EQ(
      byPath["/_storage/upload"]["bodies"],
      Json::array({Json{
          {"bytes", uploads[0].body.size()},
          {"md5", QCryptographicHash::hash(uploads[0].body, QCryptographicHash::Md5).toBase64().toStdString()}}}));
  EXPECT_EQ(byPath["/render-api/v2/renders/create-still"]["bodies"], Json::array({Json{{"take_id", 1}}}));
  EXPECT_EQ(client->get(QStringLiteral("/_control/v1/requests")).status, 200);
}

TEST_F(StorageTest, DownloadWithoutAValidSignatureIsDenied) {
  const QByteArray content = "scene";
  const Slot slot = createSlot(content);
  ASSERT_EQ(upload(slot, content).status, 204);
  const QString key = *cloud->uploadedKey(QString::fromStdString(slot.uid));
  // The address is good for 60 seconds, which the clock step of 61 at the end passes.
  const QString signedPath = pathOf(cloud->signedDownloadUrl(key, 60));
  const QString bare = signedPath.left(signedPath.indexOf(QLatin1Char('?')));

  EXPECT_EQ(client->get(bare).status, 403);
  QString tampered = signedPath;
  // The extra digit makes the time later, as 1700000060 becomes 91700000060, so the refusal has to
  // come from the signature and not from expiry. Were there no Expires in the address, nothing
  // would change and the expected 403 would not come.
  tampered.replace(QStringLiteral("Expires="), QStringLiteral("Expires=9"));
  EXPECT_EQ(client->get(tampered).status, 403);
  // A signature for one file does not open another.
  const QString other = pathOf(cloud->signedDownloadUrl(QStringLiteral("uploads/other"), 60));
  EXPECT_EQ(client->get(bare + other.mid(other.indexOf(QLatin1Char('?')))).status, 403);

  // The clock stays moved for the rest of the test, so the expiry check comes last.
  cloud->advanceClock(61);
  const Reply expired = client->get(signedPath);
  EXPECT_EQ(expired.status, 403);
  EXPECT_TRUE(expired.body.contains("<Code>AccessDenied</Code>"));
}

// A streaming playlist is signed for its folder: its parts are fetched by relative addresses
// with the query's values as cookies, and the grant stops at the folder.
TEST_F(StorageTest, AFolderPolicyOpensEveryFileOfItsFolderAndNoOther) {
  namespace media = render_media;
  // Without the playlist in storage there is nothing to sign, so the test is skipped and does not
  // fail.
  if (!cloud->storedFile(media::kHlsMasterKey)) GTEST_SKIP() << "no render videos (no ffmpeg at build time)";
  // Two decoys: one file in the parent folder, and one in hlsx, which a bare comparison with the
  // prefix hls would let through.
  cloud->storeFile(QStringLiteral("renders/media/other.bin"), "beside the folder");
  cloud->storeFile(QStringLiteral("renders/media/hlsx/sneaky.bin"), "a folder of a longer name");
  const QString signedPath = pathOf(cloud->signedFolderUrl(media::kHlsFolder, media::kHlsMasterKey, 60));
  const QString query = signedPath.mid(signedPath.indexOf(QLatin1Char('?')) + 1);
  QByteArray cookie;
  // Each query pair becomes one cookie: Policy=abc turns into CloudFront-Policy=abc; with the
  // value unchanged.
  for (const QString& pair : query.split(QLatin1Char('&'))) cookie += "CloudFront-" + pair.toUtf8() + ";";
  const QList<QPair<QByteArray, QByteArray>> cookies{{"Cookie", cookie}};

  EXPECT_EQ(client->get(signedPath).status, 200);
  // From here on the addresses carry no query, so the cookies alone must open the files.
  const Reply master = client->get(QStringLiteral("/_storage/files/renders/media/hls/master.m3u8"), cookies);
  EXPECT_EQ(master.status, 200);
  EXPECT_TRUE(master.body.startsWith("#EXTM3U"));
  EXPECT_EQ(client->get(QStringLiteral("/_storage/files/renders/media/hls/segment000.ts"), cookies).status, 200);

  struct Case {
    const char* name;
    QString path;
    QList<QPair<QByteArray, QByteArray>> headers;
  };
  QString tampered = cookie;
  // One more character in front changes the policy's value while the signature cookie stays as it
  // was.
  tampered.replace(QStringLiteral("CloudFront-Policy="), QStringLiteral("CloudFront-Policy=e"));
  const std::vector<Case> refused = {
      {"no cookies", QStringLiteral("/_storage/files/renders/media/hls/segment000.ts"), {}},
      {"a file beside the folder", QStringLiteral("/_storage/files/renders/media/other.bin"), cookies},
      {"a folder whose name starts alike", QStringLiteral("/_storage/files/renders/media/hlsx/sneaky.bin"), cookies},
      {"a way out of the folder", QStringLiteral("/_storage/files/renders/media/hls/../other.bin"), cookies},
      {"a changed policy",
       QStringLiteral("/_storage/files/renders/media/hls/segment000.ts"),
       {{"Cookie", tampered.toUtf8()}}},
  };
  for (const Case& k : refused) {
    SCOPED_TRACE(k.name);
    const Reply reply = client->get(k.path, k.headers);
    // Any error status counts as a refusal, and the two body checks make sure that neither decoy's
    // content comes along with it.
    EXPECT_GE(reply.status, 400);
    EXPECT_NE(reply.body, "beside the folder");
    EXPECT_NE(reply.body, "a folder of a longer name");
  }
  // One second past the 60 that were granted, the cookies that opened this same segment above no
  // longer do.
  cloud->advanceClock(61);
  EXPECT_EQ(client->get(QStringLiteral("/_storage/files/renders/media/hls/segment000.ts"), cookies).status, 403);
}

TEST_F(StorageTest, SignedCookiesOpenTheFileToo) {
  const QByteArray content = "video";
  const Slot slot = createSlot(content);
  ASSERT_EQ(upload(slot, content).status, 204);
  // The key is dereferenced unchecked, which the asserted 204 above makes possible.
  const QString signedPath = pathOf(cloud->signedDownloadUrl(*cloud->uploadedKey(QString::fromStdString(slot.uid))));
  const QString path = signedPath.left(signedPath.indexOf(QLatin1Char('?')));
  QByteArray cookie;
  // The same change from query to cookies as for a folder, here with the signature of a single
  // file.
  for (const QString& pair : signedPath.mid(signedPath.indexOf(QLatin1Char('?')) + 1).split(QLatin1Char('&'))) {
    cookie += "CloudFront-" + pair.toUtf8() + ";";
  }
  const Reply reply = client->get(path, {{"Cookie", cookie}});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, content);
}

// Each case makes its own slot, because a slot takes one successful upload and a used one would be
// refused for that reason instead.
TEST_F(StorageTest, PostsThatBreakTheSlotAreRefused) {
  const QByteArray content = "the real file";
  {
    const Slot slot = createSlot(content);
    // The slot was made with the MD5 of content, so any other bytes fail the comparison.
    EXPECT_EQ(upload(slot, "another file").status, 400) << "checksum mismatch";
  }
  {
    const Slot slot = createSlot(content);
    // Only the key changes. The signature still belongs to the key the slot was given, so the form
    // is refused as forbidden and not as malformed.
    EXPECT_EQ(upload(slot, content, Json{{"key", "uploads/elsewhere"}}).status, 403) << "changed key";
  }
  {
    const Slot slot = createSlot(content);
    EXPECT_EQ(upload(slot, content, Json{{"x-amz-signature", "forged"}}).status, 403) << "forged signature";
  }
  {
    const Slot slot = createSlot(content);
    EXPECT_EQ(upload(slot, content, Json::object(), true).status, 400) << "file before the fields";
  }
  {
    const Slot slot = createSlot(content);
    ASSERT_EQ(upload(slot, content).status, 204);
    EXPECT_EQ(upload(slot, content).status, 403) << "slot used twice";
  }
  {
    const Slot slot = createSlot(content);
    // One second more than an hour. This case stands last because the clock does not go back.
    cloud->advanceClock(3601);
    EXPECT_EQ(upload(slot, content).status, 403) << "expired slot";
  }
}

// An asset made from uploaded files shows the thumbnail uploaded for it, in its version and in the
// feed, at once.
TEST_F(StorageTest, ACreatedAssetShowsItsUploadedThumbnail) {
  const QByteArray model = "glTF model bytes", thumbnail = "\xff\xd8\xff thumbnail bytes";
  const Slot source = createSlot(model, "asset_glb");
  const Slot picture = createSlot(thumbnail, "asset_thumbnail");
  ASSERT_EQ(upload(source, model).status, 204);
  ASSERT_EQ(upload(picture, thumbnail).status, 204);
  const char* const create =
      "mutation CreateComposable($composable_in: ComposableInput!) { createComposable(composable_in: $composable_in) { "
      "__typename uid } }";
  // The asset names both uploads by slot uid only, so the service has to find the stored files
  // through the slots.
  const Json vars = {{"composable_in",
                      {{"name", "Teapot"},
                       {"composable_type_in",
                        {{"composable_type_key", "AssetComposableType"},
                         {"asset_type",
                          {{"asset_type_key", "GltfComposableAssetTypeIn"},
                           {"gltf_src_upload_slot_uid", source.uid},
                           {"thumbnail_upload_slot_uid", picture.uid}}}}}}}};
  const Json answer = client->graphql(account, create, "CreateComposable", vars).json();
  // value() gives an empty string when the uid is missing, so the next check can fail with the
  // whole answer printed.
  const std::string uid = answer["data"]["createComposable"].value("uid", std::string());
  ASSERT_FALSE(uid.empty()) << answer.dump();

  // The detail address takes the bare number: a uid such as c_901 loses its first two characters
  // and leaves 901.
  const Json composable = client
                              ->rest(account, QStringLiteral("/composable-api/v2/composables/detail/") +
                                                  QString::fromStdString(uid.substr(2)))
                              .json();
  const Json version = client
                           ->rest(account, QStringLiteral("/composable-api/v2/composable-versions/detail/%1")
                                               .arg(composable["current_composable_version_id"].get<qint64>()))
                           .json();
  const Json& asset = version["composable_type"]["asset_type"];
  ASSERT_TRUE(asset["thumbnail_download_url"].is_string()) << asset.dump();
  EXPECT_EQ(asset["thumbnail_checksum"],
            QCryptographicHash::hash(thumbnail, QCryptographicHash::Md5).toBase64().toStdString());
  // The address from the record is fetched as it stands, so it must already be signed.
  EXPECT_EQ(client->get(pathOf(QString::fromStdString(asset["thumbnail_download_url"].get<std::string>()))).body,
            thumbnail);

  const char* const feed =
      "query F($feed_filter_in: ComposableFeedFilterInput!) { getComposablesPeekFeed(skip: 0, limit: 1, "
      "feed_filter_in: "
      "$feed_filter_in) { __typename uid thumbnail_download_url } }";
  // The feed is asked for a single entry, so the new asset has to come first in it.
  const Json first = client->graphql(account, feed, "F", Json{{"feed_filter_in", Json::object()}})
                         .json()["data"]["getComposablesPeekFeed"][0];
  EXPECT_EQ(first["uid"], uid);
  // Whole addresses are compared, signed query included, so version and feed must give out the
  // same one.
  EXPECT_EQ(first["thumbnail_download_url"], asset["thumbnail_download_url"]);
}

}  // namespace
}  // namespace vorlane::fake_cloud::testing
