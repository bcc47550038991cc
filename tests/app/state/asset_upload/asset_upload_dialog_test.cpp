/*
 * Drives the upload dialog's controller against a fake cloud, with files written for the test. A
 * picked source goes from loaded through uploading to complete and ends with a slot uid; the
 * thumbnail takes its own path to a second uid, and createComposable() puts them together with the
 * typed texts into one CreateComposable mutation. The fixture records the published form states,
 * so passing ones can still be checked once a task has ended. The tests compare the exact
 * variables the fake received, and the form that is left after a refusal, a failure, a cancel or a
 * reset.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/state/asset_upload/asset_upload_dialog_controller.h"
#include "tests/app/state/asset_upload/asset_cloud_fixture.h"
#include "tests/support/run_task.h"

using namespace vorlane;
using fakes::runTask;

namespace {

struct AssetDialog : ::testing::Test {
  // The order of these members matters. They are destroyed from last to first, so the subscription
  // ends before the vector its callback fills and before the environment it listens on.
  fakes::AssetCloud env;
  std::vector<AssetUploadDialogFormState> seen;
  state::Subscription sub = env.c().listen(
      assetUploadDialogProvider, [this](const auto&, const AssetUploadDialogFormState& s) { seen.push_back(s); });
  AssetUploadDialogController& dialog() { return env.c().notifier(assetUploadDialogProvider); }
  const AssetUploadDialogFormState& form() { return env.c().read(assetUploadDialogProvider); }

  // Uploads a file of `size` bytes and returns the slot uid it ended with; any other outcome
  // records a failure and gives an empty string. The wait only looks for the state leaving
  // AssetSrcUploading, so it relies on updateAssetState() having entered that state by the time it
  // is polled.
  std::string uploadSource(const QString& name, AssetSrcUploadFileType type, qsizetype size = 4096) {
    const QString path = env.cloud.writeFile(name, size);
    dialog().updateAssetState(AssetSrcUploadState::assetSrcLoaded(path.toStdString(), type));
    fakes::processEventsUntil([&] { return !form().assetSrcUploadState.is<asset_src_state::AssetSrcUploading>(); });
    const auto* done = form().assetSrcUploadState.as<asset_src_state::AssetSrcUploadComplete>();
    EXPECT_TRUE(done) << form().assetSrcUploadState.toString();
    return done ? done->srcUploadSlotUid : std::string();
  }
  // Turns the refusal into its text. Another kind of exception is not caught and fails the test,
  // and a creation that goes through gives "created", which matches none of the expected messages.
  std::string createFailure() {
    try {
      runTask(dialog().createComposable());
    } catch (const AssetCreationError& e) {
      return e.what();
    }
    return "created";
  }
};

}  // namespace

TEST_F(AssetDialog, CreatesAnAssetFromItsSourceAndThumbnailWithExactVariables) {
  const std::string source = uploadSource("chair.glb", AssetSrcUploadFileType::glb(), 200'000);
  ASSERT_FALSE(source.empty());
  // The source's progress went up through slot-bearing states to 1.0.
  std::vector<double> progress;
  for (const auto& s : seen) {
    // A state still at progress 0 is passed over, so nothing is claimed here about the slot uid it
    // carries.
    if (const auto* u = s.assetSrcUploadState.as<asset_src_state::AssetSrcUploading>(); u && u->progress > 0) {
      EXPECT_EQ(u->srcUploadSlotUid, source);
      progress.push_back(u->progress);
    }
  }
  ASSERT_FALSE(progress.empty());
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);

  const QString png = env.writePng("thumb.png", qRgb(120, 140, 150), qRgb(120, 140, 150));
  runTask(dialog().updateThumbnail(png.toStdString()));
  const auto* thumb = form().thumbnailUploadState.as<image_upload_state::UploadComplete>();
  ASSERT_TRUE(thumb) << form().thumbnailUploadState.toString();

  dialog().updateName("Chair");
  dialog().updateDescription("A chair");
  dialog().updateBackgroundHex("#ABC");  // three digits: the holder's own check lets it through
  dialog().setThumbnailEnabled(true);
  // canCreate() is false with this form, yet the call below goes through: createComposable() runs
  // its own checks and does not depend on this answer.
  EXPECT_FALSE(form().canCreate());
  runTask(dialog().createComposable());

  const auto* created = form().composableCreationState.as<composable_creation_state::CreatedComposable>();
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->composableUid && !created->composableUid->empty());
  EXPECT_FALSE(created->error);
  // Index 0 is the source's slot, because the source was uploaded before the thumbnail.
  EXPECT_EQ(env.variablesOf("CreateUploadSlot")[0].find(R"("file_class":"asset_glb")") != std::string::npos, true);
  ASSERT_EQ(env.variablesOf("CreateComposable").size(), 1u);
  // The variables are compared as one string, so the order of the keys and any additional key
  // count as well. A glb source has to come out under the Gltf type key and in
  // gltf_src_upload_slot_uid.
  EXPECT_EQ(env.variablesOf("CreateComposable")[0],
            R"({"composable_in":{"name":"Chair","composable_type_in":{"composable_type_key":"AssetComposableType",)"
            R"("asset_type":{"asset_type_key":"GltfComposableAssetTypeIn","thumbnail_upload_slot_uid":")" +
                thumb->uploadSlotUid + R"(","gltf_src_upload_slot_uid":")" + source +
                R"(","description":"A chair","background_hex":"#ABC"}}}})");
}

TEST_F(AssetDialog, SwitchOffSendsNeitherThumbnailNorColourButRecordsTheSlot) {
  const std::string source = uploadSource("lamp.usdz", AssetSrcUploadFileType::usdz());
  runTask(dialog().updateThumbnail(env.writePng("t.png", qRgb(90, 100, 110), qRgb(90, 100, 110)).toStdString()));
  const std::string thumb = form().thumbnailUploadState.as<image_upload_state::UploadComplete>()->uploadSlotUid;
  // An empty name is enough: the check asks whether a name was set, not whether it has text. With
  // no updateName() at all the creation would stop at "Need name to create".
  dialog().updateName("");
  dialog().updateDescription("d");
  // The switch was not turned on in this test, so the colour is neither checked nor sent. With the
  // switch on, a malformed colour stops the creation, as "#12345" does in the next test.
  dialog().updateBackgroundHex("not a colour");
  runTask(dialog().createComposable());
  EXPECT_EQ(env.variablesOf("CreateComposable").at(0),
            R"({"composable_in":{"name":"","composable_type_in":{"composable_type_key":"AssetComposableType",)"
            R"("asset_type":{"asset_type_key":"UsdzComposableAssetTypeIn","usdz_src_upload_slot_uid":")" +
                source + R"(","description":"d"}}}})");
  bool sawCreating = false;
  // CreatingComposable has already been replaced when runTask() returns, so it can only be found
  // among the recorded states.
  for (const auto& s : seen) {
    if (const auto* c = s.composableCreationState.as<composable_creation_state::CreatingComposable>()) {
      sawCreating = true;
      EXPECT_EQ(c->thumbnailUploadSlotUid, thumb);
    }
  }
  EXPECT_TRUE(sawCreating);
}

TEST_F(AssetDialog, CreationChecksRunInOrderAndLeaveTheFormAlone) {
  struct Step {
    std::function<void()> change;
    const char* expected;
  };
  // The steps build on one form: a change removes the reason for the previous refusal and so
  // uncovers the next check. The thumbnail upload leaves the colour unset, which is refused with
  // the same text as the five digits of "#12345"; the six of "#123456" pass and bring up the
  // missing source. Moving a step changes the messages of those after it.
  const std::vector<Step> steps = {
      {[&] { dialog().setThumbnailEnabled(true); }, "Thumbnail not uploaded"},
      {[&] { runTask(dialog().updateThumbnail(env.writePng("t.png", qRgb(1, 2, 3), qRgb(4, 5, 6)).toStdString())); },
       "Invalid background hexcode"},
      {[&] { dialog().updateBackgroundHex("#12345"); }, "Invalid background hexcode"},
      {[&] { dialog().updateBackgroundHex("#123456"); }, "Asset src not uploaded"},
      {[&] { uploadSource("a.blend", AssetSrcUploadFileType::blender()); }, "Need name to create"},
      {[&] { dialog().updateName(""); }, "Need description to create"},
  };
  for (const Step& s : steps) {
    s.change();
    // A copy is needed, since form() returns a reference to the current state and would otherwise
    // be compared with itself.
    const AssetUploadDialogFormState before = form();
    EXPECT_EQ(createFailure(), s.expected);
    EXPECT_EQ(form(), before) << s.expected;
  }
  // The checks come before any request, so none of the refused attempts reached the service.
  EXPECT_TRUE(env.variablesOf("CreateComposable").empty());
}

TEST_F(AssetDialog, AFailedCreationKeepsTheSlotsAndCanBeSentAgain) {
  const std::string source = uploadSource("a.zip", AssetSrcUploadFileType::blendZip());
  dialog().updateName("n");
  dialog().updateDescription("d");
  // Set only after the source is up, because the fault is used up by the next /graphql request,
  // whichever it is. The status is 200 and the error's message is itself JSON: "Quota reached" and
  // 4291 inside it become "Quota reached (4291)".
  env.fake().failNext("/graphql", 1, 200,
                      R"({"data":null,"errors":[{"message":"{\"message\":\"Quota reached\",\"code\":4291}"}]})");
  EXPECT_EQ(createFailure(), "Quota reached (4291)");
  // A failure also ends in CreatedComposable; what tells it from a success is the missing uid and
  // the error that is set.
  const auto* failed = form().composableCreationState.as<composable_creation_state::CreatedComposable>();
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->composableUid);
  ASSERT_TRUE(failed->error);
  EXPECT_EQ(failed->error->as<creating_composable_error::AssetCreationFailed>()->message, "Quota reached (4291)");
  EXPECT_EQ(failed->srcUploadSlotUid, source);

  runTask(dialog().createComposable());
  const auto vars = env.variablesOf("CreateComposable");
  // The refused request is counted too. Equal variables show that the second attempt reuses the
  // uploaded slot and the typed texts without a new upload.
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[0], vars[1]);
  EXPECT_TRUE(form().composableCreationState.as<composable_creation_state::CreatedComposable>()->composableUid);
}

TEST_F(AssetDialog, AnAnswerOtherThan204FailsTheUploadWithoutEscaping) {
  env.fake().failNext("/_storage/upload", 1, 500);
  const QString path = env.cloud.writeFile("c.glb", 1000);
  dialog().updateAssetState(AssetSrcUploadState::assetSrcLoaded(path.toStdString(), AssetSrcUploadFileType::glb()));
  // A failed transfer goes back to AssetSrcLoaded, the same variant that was handed in, so the
  // file stays picked. The error is what shows that an attempt was made.
  fakes::processEventsUntil([&] { return form().assetSrcUploadState.is<asset_src_state::AssetSrcLoaded>(); });
  const auto* loaded = form().assetSrcUploadState.as<asset_src_state::AssetSrcLoaded>();
  ASSERT_TRUE(loaded && loaded->error);
  EXPECT_EQ(loaded->error->message(), "Failed to upload src file (500)");
  EXPECT_TRUE(env.cloud.session.crashes->captured.empty());

  // The body's "no" does not appear in the text, which carries the status alone. Unlike the
  // source's error, the thumbnail's begins with "Exception: ".
  env.fake().failNext("/_storage/upload", 1, 500, R"({"message":"no"})");
  runTask(dialog().updateThumbnail(env.writePng("t.png", qRgb(1, 2, 3), qRgb(4, 5, 6)).toStdString()));
  EXPECT_EQ(form().thumbnailUploadState, ImageUploadState::fileLoaded(env.cloud.files.filePath("t.png").toStdString(),
                                                                      "Exception: Failed to upload thumbnail (500)"));
}

TEST_F(AssetDialog, CancelMidBodyClearsAtOnceThenSaysCancelled) {
  // The body must still be on its way when the first progress is seen; a small file could be
  // through by then, leaving nothing to cancel.
  const QString path = env.cloud.writeFile("big.blend", 24 * 1024 * 1024);
  dialog().updateAssetState(AssetSrcUploadState::assetSrcLoaded(path.toStdString(), AssetSrcUploadFileType::blender()));
  fakes::processEventsUntil(
      [&] {
        const auto* u = form().assetSrcUploadState.as<asset_src_state::AssetSrcUploading>();
        return u && u->progress > 0;
      },
      10000);
  dialog().cancelAssetUpload();
  // Checked without turning the event loop in between, so the clearing has to happen inside
  // cancelAssetUpload() itself. The cancelled error comes later, and the wait below ends on it
  // because a waiting state with an error differs from one without.
  EXPECT_EQ(form().assetSrcUploadState, AssetSrcUploadState::waitingForAssetSrcFile());
  fakes::processEventsUntil(
      [&] { return form().assetSrcUploadState != AssetSrcUploadState::waitingForAssetSrcFile(); });
  const auto* waiting = form().assetSrcUploadState.as<asset_src_state::WaitingForAssetSrcFile>();
  ASSERT_TRUE(waiting && waiting->error);
  EXPECT_EQ(waiting->error->message(), "Upload was cancelled");
  // Nothing of the aborted upload arrives later, and the fake never stored the file.
  fakes::settleFor(300);
  EXPECT_EQ(form().assetSrcUploadState.as<asset_src_state::WaitingForAssetSrcFile>()->error->message(),
            "Upload was cancelled");
  // The fake records a request once its whole body is in: the aborted one never was.
  EXPECT_EQ(env.fake().requestCount("/_storage/upload"), 0);
}

TEST_F(AssetDialog, ANewerPickAbortsTheOlderAndResetKeepsColourAndSwitch) {
  const QString big = env.cloud.writeFile("first.glb", 24 * 1024 * 1024);
  dialog().updateAssetState(AssetSrcUploadState::assetSrcLoaded(big.toStdString(), AssetSrcUploadFileType::glb()));
  fakes::processEventsUntil(
      [&] {
        const auto* u = form().assetSrcUploadState.as<asset_src_state::AssetSrcUploading>();
        return u && u->progress > 0;
      },
      10000);
  // The first transfer is still running here. Its end must not overwrite the state of the second,
  // which the slot uid and the path below confirm.
  const std::string second = uploadSource("second.glb", AssetSrcUploadFileType::glb());
  ASSERT_TRUE(fakes::processEventsUntil(
      [&] { return form().assetSrcUploadState.as<asset_src_state::AssetSrcUploadComplete>() != nullptr; }));
  const auto* done = form().assetSrcUploadState.as<asset_src_state::AssetSrcUploadComplete>();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->srcUploadSlotUid, second);
  EXPECT_EQ(done->srcFilePath, env.cloud.files.filePath("second.glb").toStdString());

  dialog().updateName("typed");
  dialog().updateBackgroundHex("#00FF00");
  dialog().setThumbnailEnabled(true);
  dialog().resetState();
  // A default form with two fields set: comparing it whole means the name, the source and the rest
  // must be back at their defaults.
  AssetUploadDialogFormState expected;
  expected.backgroundHex = "#00FF00";
  expected.thumbnailEnabled = true;
  EXPECT_EQ(form(), expected);
}
