/*
 * Exercises replacing the source file of an existing asset, from the drop to the cached new
 * version, against the fake cloud. initiateForSrcUpdate comes first and makes the holder wait for
 * a file; a drop takes it through uploading to upload complete, and updateComposable then through
 * Updating to Updated or UpdateFailed. Uploads and requests finish while events are processed, so
 * the tests wait on the state between steps. The AssetCloud fixture supplies the container, the
 * files and the requests the fake received.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <string>
#include <vector>

#include "app/state/asset_upload/asset_upload_controller.h"
#include "app/state/await_async.h"
#include "app/state/storage/cache_database_provider.h"
#include "tests/app/state/asset_upload/asset_cloud_fixture.h"
#include "tests/support/run_task.h"

using namespace vorlane;
using fakes::runTask;

namespace asset_source_test {
namespace {

// The seeded asset version the tests replace the source of.
ComposableVersion seededAssetVersion() {
  QFile file(QStringLiteral(VORLANE_TEST_DATA_DIR "/../../tools/fake_cloud/data/composable_versions.json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  for (const Json& v : Json::parse(file.readAll().toStdString())) {
    if (v["id"] == 3301) return ComposableVersion::fromJson(v);
  }
  // Reached when id 3301 is not among the seeds, so the tests stop here instead of running on an
  // empty version.
  throw std::runtime_error("no seeded asset version");
}

// Returns the exception's text, or accepted when fn does not throw, so a call that should have
// been refused fails the comparison with a readable value.
std::string unhandledText(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "accepted";
}

// env is declared first because sub's initializer already needs its container. seen comes before
// sub because the listener writes to it and so must not outlive it.
struct AssetSource : ::testing::Test {
  fakes::AssetCloud env;
  std::vector<AssetUploadState> seen;
  state::Subscription sub =
      env.c().listen(assetUploadProvider, [this](const auto&, const AssetUploadState& s) { seen.push_back(s); });
  AssetUploadController& holder() { return env.c().notifier(assetUploadProvider); }
  const AssetUploadState& state() { return env.c().read(assetUploadProvider); }
  ComposableVersion old = seededAssetVersion();

  void waitWhile(const std::function<bool()>& busy) {
    fakes::processEventsUntil([&] { return !busy(); });
  }
};

}  // namespace

TEST(AssetSourceBody, OnlyTheKindsSlotIsSetAndTheOthersAreNull) {
  // The body is compared as text, so key order counts too. The usdz slot alone carries the uid,
  // and the other three are sent as explicit nulls, not left out.
  EXPECT_EQ(
      assetSourceVersionBody(301, 3301, AssetUploadFileType::usdz(), "slot-u").dump(),
      R"({"name":"Asset Update","composable_id":301,"composable_type_in":{"composable_type_key":"AssetComposableType",)"
      R"("asset_type":{"from_composable_version_id":3301,"asset_type_key":"UsdzComposableAssetTypeIn",)"
      R"("blend_src_upload_slot_uid":null,"gltf_src_upload_slot_uid":null,"usdz_src_upload_slot_uid":"slot-u",)"
      R"("blend_zip_upload_slot_uid":null}}})");
}

TEST_F(AssetSource, ReplacesTheSourceAndCachesTheNewVersion) {
  holder().initiateForSrcUpdate();
  const QString path = env.cloud.writeFile("lantern.blend.zip", 150'000);
  holder().srcDoneDrop(path.toStdString());
  waitWhile(
      [&] { return state().is<asset_upload_state::Uploading>() || state().is<asset_upload_state::SrcFileLoaded>(); });
  const auto* done = state().as<asset_upload_state::SrcUploadComplete>();
  ASSERT_TRUE(done) << state().toString();
  EXPECT_EQ(done->srcFileType, AssetUploadFileType::blendZip());
  EXPECT_NE(env.variablesOf("CreateUploadSlot").at(0).find(R"("file_class":"asset_blend_zip")"), std::string::npos);

  holder().updateComposable(old.composableId, old);
  EXPECT_TRUE(state().is<asset_upload_state::Updating>());
  waitWhile([&] { return state().is<asset_upload_state::Updating>(); });
  // Updated carries the version that was replaced, not the new one, which is looked up in the
  // cache further down.
  ASSERT_EQ(state(), AssetUploadState(asset_upload_state::Updated{
                         done->srcUploadSlotUid, AssetUploadFileType::blendZip(), path.toStdString(), old}));
  const auto sent = env.fake().requests("/composable-api/v2/composable-versions/create");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(
      sent[0].body.toStdString(),
      assetSourceVersionBody(old.composableId, old.id, AssetUploadFileType::blendZip(), done->srcUploadSlotUid).dump());

  std::shared_ptr<LocalCacheDatabase> db = runTask(state::awaitData(env.c(), cacheDatabaseProvider));
  // The fake numbers a new version after the highest it holds.
  QFile seed(QStringLiteral(VORLANE_TEST_DATA_DIR "/../../tools/fake_cloud/data/composable_versions.json"));
  ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
  // The expected id is worked out from the seed file, so adding seeds does not break the test:
  // with a highest id of 5000, the cache would have to hold 5001.
  std::int64_t highest = 0;
  for (const Json& v : Json::parse(seed.readAll().toStdString()))
    highest = std::max(highest, v["id"].get<std::int64_t>());
  const auto wrapper = db->composableVersionWrappers().get(highest + 1);
  ASSERT_TRUE(wrapper);
  const ComposableVersion made = ComposableVersion::fromJson(Json::parse(wrapper->data));
  EXPECT_EQ(made.composableId, old.composableId);
  EXPECT_EQ(made.contentVersion, old.contentVersion + 1);  // the asset's only version was its highest
  EXPECT_EQ(wrapper->fullUpdatedAt, wrapper->updatedAt);
}

TEST_F(AssetSource, DropsAreCheckedAndOnlyAcceptedWhileWaiting) {
  holder().initiateForSrcUpdate();
  // No file is written for this path, yet the error is there as soon as the call returns: the
  // extension is enough to refuse it.
  holder().srcDoneDrop("/x/model.obj");
  const auto* invalid = state().as<asset_upload_state::WaitingForSrcFile>();
  ASSERT_TRUE(invalid && invalid->error && invalid->error->is<asset_upload_error::InvalidSrcFile>());
  // A real model file whose extension is not written in lower case is no model.
  holder().srcDoneDrop(env.cloud.writeFile("model.GLB", 512).toStdString());
  const auto* upper = state().as<asset_upload_state::WaitingForSrcFile>();
  ASSERT_TRUE(upper && upper->error && upper->error->is<asset_upload_error::InvalidSrcFile>()) << state().toString();
  EXPECT_TRUE(env.variablesOf("CreateUploadSlot").empty());

  // Waiting with an error still takes a drop; uploading and uploaded take none, nor a version request
  // before the upload is done.
  holder().srcDoneDrop(env.cloud.writeFile("model.glb", 512).toStdString());
  ASSERT_TRUE(state().is<asset_upload_state::Uploading>()) << state().toString();
  const AssetUploadState uploading = state();
  // A call the current state does not allow throws, with unhandled and the state's text as its
  // message, and leaves the state as it was.
  EXPECT_EQ(unhandledText([&] { holder().srcDoneDrop("/x/other.glb"); }), "unhandled " + uploading.toString());
  EXPECT_EQ(unhandledText([&] { holder().updateComposable(1, old); }), "unhandled " + uploading.toString());
  EXPECT_EQ(state(), uploading);
  waitWhile([&] { return !state().is<asset_upload_state::SrcUploadComplete>(); });
  const AssetUploadState complete = state();
  EXPECT_EQ(unhandledText([&] { holder().srcDoneDrop("/x/other.glb"); }), "unhandled " + complete.toString());
  EXPECT_EQ(state(), complete);
}

TEST_F(AssetSource, FailuresEndInTheFailureVariantWithTheirTexts) {
  const QString path = env.cloud.writeFile("m.glb", 2048);
  struct Case {
    const char* name;
    std::function<void()> fault;
    std::string dropped;
    std::string message;
  };
  // Each fault is set for one matching request. A 200 from storage is expected to count as a
  // failure too, and the refused slot arrives as HTTP 200 with an errors list in the body. The
  // last row needs no fault because gone.glb is never written; its empty message makes the check
  // look for the file name in the error instead of an exact text.
  const std::vector<Case> cases = {
      {"status 500", [&] { env.fake().failNext("/_storage/upload", 1, 500); }, path.toStdString(),
       "Failed to upload src file (500)"},
      {"status 200", [&] { env.fake().failNext("/_storage/upload", 1, 200); }, path.toStdString(),
       "Failed to upload src file (200)"},
      {"slot refused",
       [&] { env.fake().failNext("/graphql", 1, 200, R"({"data":null,"errors":[{"message":"nope"}]})"); },
       path.toStdString(), "An unknown error occured when creating upload slot."},
      {"unreadable file", [] {}, env.cloud.files.filePath("gone.glb").toStdString(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    holder().initiateForSrcUpdate();
    // Armed before the drop, since the drop starts the requests.
    c.fault();
    holder().srcDoneDrop(c.dropped);
    // SrcFileLoaded can mean two things here: without an error the work is still going on, with
    // one it has failed. The wait has to tell them apart.
    waitWhile([&] {
      const auto* loaded = state().as<asset_upload_state::SrcFileLoaded>();
      return state().is<asset_upload_state::Uploading>() || (loaded && !loaded->error);
    });
    const auto* loaded = state().as<asset_upload_state::SrcFileLoaded>();
    ASSERT_TRUE(loaded && loaded->error) << state().toString();
    const auto* failure = loaded->error->as<asset_upload_error::SrcUploadFailure>();
    ASSERT_TRUE(failure);
    if (!c.message.empty()) EXPECT_EQ(failure->message, c.message);
    else EXPECT_NE(failure->message.find("gone.glb"), std::string::npos) << failure->message;
  }
}

TEST_F(AssetSource, AFailedVersionRequestIsRetriedWithTheSameSlot) {
  holder().initiateForSrcUpdate();
  holder().srcDoneDrop(env.cloud.writeFile("m.usdz", 2048).toStdString());
  waitWhile([&] { return !state().is<asset_upload_state::SrcUploadComplete>(); });
  const std::string slot = state().as<asset_upload_state::SrcUploadComplete>()->srcUploadSlotUid;

  env.fake().failNext("/composable-api/v2/composable-versions/create", 1, 500);
  holder().updateComposable(old.composableId, old);
  waitWhile([&] { return state().is<asset_upload_state::Updating>(); });
  const auto* failed = state().as<asset_upload_state::UpdateFailed>();
  ASSERT_TRUE(failed) << state().toString();
  EXPECT_EQ(failed->srcUploadSlotUid, slot);
  EXPECT_EQ(failed->oldComposableVersion, old);

  // A version unlike the one kept in UpdateFailed shows where the retry gets its data: the slot
  // comes from the failed state, the version from the caller.
  ComposableVersion other = old;
  other.name = "given by the caller";
  holder().updateComposable(old.composableId, other);
  const auto* updating = state().as<asset_upload_state::Updating>();
  ASSERT_TRUE(updating);
  EXPECT_EQ(updating->srcUploadSlotUid, slot);
  EXPECT_EQ(updating->oldComposableVersion, other);
  waitWhile([&] { return state().is<asset_upload_state::Updating>(); });
  EXPECT_TRUE(state().is<asset_upload_state::Updated>()) << state().toString();
}

TEST_F(AssetSource, AResetDropsTheRunningUploadsReports) {
  holder().initiateForSrcUpdate();
  // The file is 24 MiB so that the upload is still running after its first progress report and the
  // reset arrives in the middle of it.
  holder().srcDoneDrop(env.cloud.writeFile("big.blend", 24 * 1024 * 1024).toStdString());
  waitWhile([&] {
    const auto* u = state().as<asset_upload_state::Uploading>();
    return !(u && u->progress > 0);
  });
  holder().resetAssetUpload();
  // Gives reports still under way time to arrive; checking at once would pass even if a late one
  // replaced the reset state.
  fakes::settleFor(500);
  EXPECT_EQ(state(), AssetUploadState());
  EXPECT_TRUE(seen.back() == AssetUploadState());
}

}  // namespace asset_source_test
