// The add-ons' take feed, answered by the endpoint on 127.0.0.1 from a real cache file, the
// seeded takes' real files in a dependencies folder and the fake cloud, as the exact JSON the
// add-ons read.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QCoro/QCoroTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data_models/composables/dep_helpers.h"
#include "app/platform/asset_bundle.h"
#include "app/state/asset_unpacker/asset_unpacker_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/http_connection/plugin_request_handlers.h"
#include "app/state/platform/asset_bundle_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/remote_config/remote_config_controller.h"
#include "app/state/takes/take_state_controller.h"
#include "app/utils/clock.h"
#include "tests/app/state/http_connection/endpoint_fixture.h"
#include "tests/app/state/http_connection/take_feed_seed.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/test_files.h"
#include "tools/fake_cloud/take_seed.h"

namespace vorlane::test::plugin_take_feed {
namespace {

using fake_cloud::TakeSeed;

constexpr std::int64_t kCourtyard = 301;
constexpr std::int64_t kCourtyardVersion = 3101;

// Both arguments are pasted in without escaping, so they must hold no quotes or backslashes. The
// version uid is fixed and is not that of the current version, whose data the feed must use all
// the same.
std::string feedRequestJson(const std::string& uid, const std::string& blendFilePath) {
  return R"({"event":{"data":{"composable_uid":")" + uid +
         R"(","composable_version_uid":"cv_not_current","blend_file_path":")" + blendFilePath +
         R"("},"key":"take_feed_request"},"jdi_key":"TakeJdi"})";
}

// The argument must be a complete JSON object, since it is placed as the value of data without any
// wrapping.
std::string feedAnswer(const std::string& data) {
  return R"({"event":{"data":)" + data + R"(,"key":"take_feed_response"},"jdi_key":"TakeJdi"})";
}

// Keeps synced versions from fetching files on their own, so a take is complete on disk just when
// a test has downloaded it.
QCoro::Task<> noAutoDownload(state::Container&, std::int64_t, cv_state::Synced) { co_return; }

// The shipped assets, held back until the test lets them go: the compositing file is not unpacked
// while they are.
class GatedAssets final : public AssetBundle {
 public:
  std::shared_ptr<bool> open = std::make_shared<bool>(true);
  // Waits by suspending for 5 ms at a time, so the event loop goes on serving requests while the
  // gate is closed. The path is taken by value because the caller's string may be gone by the time
  // the wait ends.
  QCoro::Task<std::string> loadString(std::string path) override {
    // The coroutine holds its own reference to the flag, which keeps the flag alive for as long as
    // it is polled.
    const std::shared_ptr<bool> gate = open;
    while (!*gate) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    std::string text = co_await real_.loadString(std::move(path));
    co_return text;
  }

 private:
  ResourceAssetBundle real_;
};

// A configuration as the service gives it: numbers as texts, one text that is no number.
class LoadedConfig final : public RemoteConfigController {
 protected:
  RemoteConfigState build() override {
    // Returned as loaded straight away, so the fixture can check it without pumping events. In the
    // feed, the text "3" comes out as the real 3.0 and "bright" as 0.0.
    return RemoteConfigState::loaded(7, {}, DataSource::Link,
                                     {{"exposure_offset", Json("-0.5")},
                                      {"exposure_scale_value", Json("1.25")},
                                      {"direction_light_intensity", Json("3")},
                                      {"direct_sun_hdri_intensity_multiplier", Json("bright")}});
  }
};

struct FeedFixture {
  EndpointFixture fx;
  QTemporaryDir files;
  // This and the blend folder are made from the temporary folder's path, so they must stay
  // declared below it.
  QString deps = files.filePath("deps") + "/";
  QString blendFolder = files.filePath("scenes/Courtyard");
  std::shared_ptr<GatedAssets> assets = std::make_shared<GatedAssets>();
  TakeSeed seed = TakeSeed::fromDefaultData();

  // `configLoaded`: the remote configuration is in before the first request.
  explicit FeedFixture(bool unpacked = true, bool configLoaded = true) {
    // Both folders are made before start(), so the paths handed to the endpoint exist from the
    // outset.
    QDir().mkpath(deps);
    QDir().mkpath(blendFolder);
    *assets->open = unpacked;
    fx.handlers = defaultPluginMessageHandlers();
    fx.f.signIn(fx.f.cloud->accountFirebaseUid());
    ComposableVersionAutoDownloadCheck check = noAutoDownload;
    ServiceConfig services = fakes::servicesAt(fx.f.cloud->baseUrl());
    // Set apart from the other addresses so that GraphQL queries also go to the fake cloud.
    services.graphqlUrl = QUrl(fx.f.cloud->baseUrl().toString() + "/graphql");
    // Gathered in a vector because the last override depends on a parameter, and start() takes the
    // whole list at once.
    std::vector<state::Override> overrides{
        fakes::folderAt(depsPathProvider, deps), state::overrideWithValue(serviceConfigProvider, services),
        state::overrideWithValue(composableVersionAutoDownloadCheckProvider, check),
        state::overrideWithValue(assetBundleProvider, std::shared_ptr<AssetBundle>(assets))};
    // Without this override the application's own controller stays in use, and the feed has to
    // cope with values that have not come in.
    if (configLoaded) {
      overrides.push_back(state::overrideWith(
          remoteConfigStateProvider,
          []() -> std::unique_ptr<RemoteConfigController> { return std::make_unique<LoadedConfig>(); }));
    }
    EXPECT_TRUE(fx.start(std::move(overrides)));
    fx.seedComposables();
    // Unpacking runs in the background, and a feed asked for too early would fail in the take
    // stage. With the gate closed it cannot finish, so there the wait is left out.
    if (unpacked) {
      EXPECT_TRUE(fakes::processEventsUntil([&] { return compositorPath().has_value(); }));
    }
    if (configLoaded) {
      EXPECT_TRUE(fx.c->read(remoteConfigStateProvider).loadedOrNull());
    }
  }

  // Gives a path in the unpacked state and nothing in any other, so it serves both as the wait's
  // condition and as the expected value.
  std::optional<std::string> compositorPath() {
    const auto* u = fx.c->read(assetUnpackerProvider).as<AssetUnpackerStateUnpacked>();
    return u ? std::optional<std::string>(u->compositorPath) : std::nullopt;
  }
  // Puts the take's record in the cache, changed by `edit` if one is given. This alone does not
  // get a take into the feed: its files must be there too, through download().
  void cache(qint64 id, const std::function<void(Json&)>& edit = nullptr) { cacheSeededTake(*fx.c, seed, id, edit); }
  // Includes the processing take on purpose, so that tests using this also show it being left out.
  void cacheCourtyard() {
    for (qint64 id : {TakeSeed::kStillTakeId, TakeSeed::kVideoTakeId, TakeSeed::kProcessingTakeId}) cache(id);
  }
  void download(qint64 id) { downloadSeededTake(seed, id, deps); }
  ComposableVersion version(std::int64_t id) {
    return ComposableVersion::fromJson(*fakes::composableSeed().version(id));
  }
  QString depFile(qint64 takeId, const std::function<std::optional<QString>(const Take&)>& path) {
    return path(Take::fromJson(*seed.take(takeId))).value_or("<none>");
  }
  // An empty path stands for scene.blend in the fixture's blend folder; the fixture creates the
  // folder but not that file.
  std::string feed(const std::string& uid = "c_courtyard_dusk", const std::string& blendFilePath = "") {
    const RawReply reply = fx.post(
        feedRequestJson(uid, blendFilePath.empty() ? (blendFolder + "/scene.blend").toStdString() : blendFilePath));
    // Failed stages are answered with 200 as well, so this holds for every request made through
    // here.
    EXPECT_EQ(reply.status, 200);
    return reply.text();
  }
  std::vector<std::string> uidsIn(const std::string& answer) {
    std::vector<std::string> out;
    // Failure answers carry an empty takes array too, so they can be read in the same way and give
    // an empty list.
    const Json parsed = Json::parse(answer);
    for (const Json& t : parsed["event"]["data"]["takes"]) out.push_back(t["uid"].get<std::string>());
    return out;
  }
};

// The whole answer for the courtyard: the video take (sequence 3) before the still one (sequence
// 10), the processing take left out; every member in the add-ons' order, reals written as reals,
// absent members left out rather than null.
TEST(PluginTakeFeed, TheCourtyardsDownloadedTakesInSequenceOrderWithEveryMember) {
  FeedFixture t;
  t.cacheCourtyard();
  // The still take is cached and downloaded before the video one, so neither order of arrival can
  // explain the order expected below.
  for (qint64 id : {TakeSeed::kStillTakeId, TakeSeed::kVideoTakeId}) t.download(id);
  const std::string answer = t.feed();
  const std::string deps = t.deps.toStdString();
  const auto path = [&](qint64 id, const std::function<std::optional<QString>(const Take&)>& get) {
    return t.depFile(id, get).toStdString();
  };
  const ComposableVersion current = t.version(kCourtyardVersion);
  // The dependencies folder's copy is expected because nothing was put into the blend folder in
  // this test.
  const std::string hdr = current.getHdriPath(t.deps)->toStdString();
  const std::string compositor = *t.compositorPath();
  // The current version's capture, in the add-ons' order, without its position.
  const std::string sky =
      R"("ar_sky_capture_config":{"device_exposure_config":{"iso":100.0,"duration":0.008},"initial_forward_vector":[0.0,0.0,-1.0],)"
      R"("sun_direction_forward_vector":[0.3,-0.8,0.5],"chromaticity_x":0.3127,"chromaticity_y":0.329,"temperature":6500.0,"tint":2.5},)";
  // The shared tail of both takes: the courtyard's overrides and the configuration's four reals
  // (a text that is no number reads as 0.0).
  const std::string lighting =
      R"("value_overrides":{"hdri_intensity":1.35,"sun_enabled":true},)"
      R"("exposure_offset":-0.5,"exposure_scale_value":1.25,"direction_light_intensity":3.0,"direct_sun_hdri_intensity_multiplier":0.0})";

  const Json parsed = Json::parse(answer);
  // Sequence numbers must be compared as numbers: 3 comes before 10, while as texts "10" would
  // come before "3".
  ASSERT_EQ(t.uidsIn(answer), (std::vector<std::string>{"tk_courtyard_2", "tk_courtyard_1"})) << answer;
  EXPECT_EQ(answer.find("null"), std::string::npos) << answer;
  EXPECT_FALSE(parsed["event"]["data"].contains("error_message"));
  EXPECT_EQ(parsed["event"]["data"]["downloading"], false);

  // Writing a parsed take out again keeps its members in their order, which the comparisons of
  // beginnings and endings below rely on.
  const std::string video = parsed["event"]["data"]["takes"][0].dump();
  const std::string still = parsed["event"]["data"]["takes"][1].dump();
  // Compares everything up to the sky capture in one piece, so an added, missing or moved member
  // fails. The video's depth and human depth are folders of frames, and the feed names
  // frame_000000.exr in them; for the still take the getters' paths are used as they are.
  EXPECT_EQ(
      video.substr(0, video.find("\"ar_sky_capture_config\"")),
      R"({"uid":"tk_courtyard_2","frame_data_path":")" +
          path(7002, [&](const Take& k) { return k.getFrameData(t.deps); }) + R"(","backplate_path":")" +
          path(7002, [&](const Take& k) { return k.getBackplatePath(t.deps); }) + R"(","depth_path":")" +
          path(7002, [&](const Take& k) { return k.getDepthPath(t.deps, true); }) + "/frame_000000.exr" +
          R"(","human_depth_path":")" + path(7002, [&](const Take& k) { return k.getHumanDepthPath(t.deps, true); }) +
          "/frame_000000.exr" + R"(","human_matte_path":")" +
          path(7002, [&](const Take& k) { return k.getHumanMattePath(t.deps); }) +
          R"(","human_occlusion_type":{"value":"stencil"},"compositor_filepath":")" + compositor +
          R"(","compositor_version":"VorlaneCompositing_v1_1_4","environment_hdri":")" + hdr +
          R"(","take_type":{"value":"ar_video"},)"
          R"("frame_settings":{"backplate_resolution":{"x":3840,"y":2160},"orientation":{"value":"landscape"},)"
          R"("orientation_capture_direction":{"value":"down"},"aspect_ratio":{"x":16,"y":9},"animation_time_offset":0.0,)"
          R"("frame_rate":30,"input_version":1},"sequence_number":3,)");
  // The part of the tail before exposure_offset is just the value overrides. Joining it to the
  // capture shows that nothing stands between the two in the video take.
  EXPECT_NE(video.find(sky + lighting.substr(0, lighting.find("\"exposure_offset\""))), std::string::npos) << video;
  EXPECT_NE(still.find(sky), std::string::npos) << still;
  // The tail ends with the take's closing brace, so this also shows that no member follows the
  // four reals.
  EXPECT_TRUE(video.ends_with(lighting)) << video;
  // The beginning is cut before the compositor path, since the still take differs from the video
  // one in its plain depth files and its depth occlusion.
  EXPECT_EQ(still.substr(0, still.find("\"compositor_filepath\"")),
            R"({"uid":"tk_courtyard_1","frame_data_path":")" +
                path(7001, [&](const Take& k) { return k.getFrameData(t.deps); }) + R"(","backplate_path":")" +
                path(7001, [&](const Take& k) { return k.getBackplatePath(t.deps); }) + R"(","depth_path":")" +
                path(7001, [&](const Take& k) { return k.getDepthPath(t.deps); }) + R"(","human_depth_path":")" +
                path(7001, [&](const Take& k) { return k.getHumanDepthPath(t.deps); }) + R"(","human_matte_path":")" +
                path(7001, [&](const Take& k) { return k.getHumanMattePath(t.deps); }) +
                R"(","human_occlusion_type":{"value":"depth"},)");
  EXPECT_NE(
      still.find(
          R"("take_type":{"value":"ar_still"},"frame_settings":{"backplate_resolution":{"x":1080,"y":1920},"orientation":{"value":"portrait"},"orientation_capture_direction":{"value":"up"})"),
      std::string::npos)
      << still;
  EXPECT_NE(still.find(R"("sequence_number":10,)"), std::string::npos);
  EXPECT_TRUE(still.ends_with(lighting)) << still;
  // Files of the dependencies folder, all there; a standard scene has no environment mesh nor clip
  // frame count.
  for (const Json& take : parsed["event"]["data"]["takes"]) {
    // For the video take the two depth paths lead to a single frame, so this checks the frame
    // itself and not just its folder.
    for (const char* key : {"frame_data_path", "backplate_path", "depth_path", "human_depth_path", "human_matte_path",
                            "compositor_filepath"}) {
      EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(take[key].get<std::string>()))) << key;
    }
    EXPECT_FALSE(take.contains("composable_version_take_clip_frame_count"));
    EXPECT_FALSE(take.contains("environment_mesh_path"));
    EXPECT_FALSE(take.contains("experimental_features"));
  }
  // Three takes are cached but 2 are counted here, so the processing take is dropped before the
  // count of downloaded ones is made.
  EXPECT_TRUE(t.fx.logged("found 2 takes"));
  EXPECT_TRUE(t.fx.logged("found 2 downloaded takes"));
  EXPECT_TRUE(t.fx.logged("responding with 2 takes for c-c_courtyard_dusk"));
}

// A take whose holder shows a newer record than its cached copy answers as shown; the others as
// cached.
TEST(PluginTakeFeed, ATakeWithAHolderAnswersAsItsHolderShowsIt) {
  FeedFixture t;
  t.cacheCourtyard();
  for (qint64 id : {TakeSeed::kStillTakeId, TakeSeed::kVideoTakeId}) t.download(id);
  state::Container& c = *t.fx.c;
  const auto still = takeStateControllerProvider(TakeSeed::kStillTakeId);
  // The subscription keeps a listener on the holder until the test ends, so the state set below is
  // still in place when the feed reads it.
  const state::Subscription shown = c.listen(still, [](const TakeState&, const TakeState&) {});
  Take renumbered = Take::fromJson(*t.seed.take(TakeSeed::kStillTakeId));
  // Changes a local copy; the cached record keeps sequence 10. With the cached number the video
  // take (3) would come first, with the holder's number the still one (1) does.
  renumbered.sequenceNumber = 1;
  c.notifier(still).setStateOf(TakeState::synced(renumbered, LoadSource::network(), SystemClock().now()));

  const std::string answer = t.feed();
  // The still take (now sequence 1) before the video one (sequence 3, as cached).
  ASSERT_EQ(t.uidsIn(answer), (std::vector<std::string>{"tk_courtyard_1", "tk_courtyard_2"})) << answer;
  const Json takes = Json::parse(answer)["event"]["data"]["takes"];
  EXPECT_EQ(takes[0]["sequence_number"], 1);
  EXPECT_EQ(takes[1]["sequence_number"], 3);
}

TEST(PluginTakeFeed, TheSkyFileIsTheBlendFoldersOwnOnlyWhenItIsThereAndTheFolderIsNamedAbsolutely) {
  FeedFixture t;
  t.cache(TakeSeed::kStillTakeId);
  t.download(TakeSeed::kStillTakeId);
  const ComposableVersion v = t.version(kCourtyardVersion);
  const QString inFolder = *v.getBlendSceneHdriPath(t.blendFolder);
  // A leading // is Blender's notation for a path relative to the blend file, so this form can be
  // used by the add-on wherever the scene folder lies.
  const std::string relative = v.getRelativeBlendSceneHdriPath(t.blendFolder)->toStdString();
  const std::string absolute = v.getHdriPath(t.deps)->toStdString();
  ASSERT_TRUE(relative.starts_with("//light_captures/")) << relative;
  // The same file beside a relative path, as seen from the working folder.
  const QString oldCwd = QDir::currentPath();
  // From here the relative blend path of the third case does lead to the real folder. The
  // dependencies copy is then expected because the path is relative, not because the file cannot
  // be found.
  QDir::setCurrent(t.files.path());
  // The working folder belongs to the whole process, and a failed ASSERT leaves the test early, so
  // a destructor puts it back. Being declared after the fixture, it runs before the temporary
  // folder is removed.
  struct Restore {
    QString cwd;
    ~Restore() { QDir::setCurrent(cwd); }
  } restore{oldCwd};
  const QString sceneRelative = "scenes/Courtyard/scene.blend";

  struct Case {
    const char* name;
    bool fileThere;
    std::string blendFilePath;
    std::string hdri;
  };
  // The cases share one fixture and depend on its files: the second removes what the first
  // created, and the third puts it back.
  const std::vector<Case> cases = {
      {"in the blend folder", true, (t.blendFolder + "/scene.blend").toStdString(), relative},
      {"deleted since", false, (t.blendFolder + "/scene.blend").toStdString(), absolute},
      {"a relative blend path", true, sceneRelative.toStdString(), absolute},
      {"a Blender-relative blend path", true, "//scene.blend", absolute},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is set up anew before each request, so the answer must follow what is on disk now
    // and not what an earlier request found.
    if (c.fileThere) {
      fakes::touchFile(inFolder, "hdr");
    } else {
      QFile::remove(inFolder);
    }
    const Json answer = Json::parse(t.feed("c_courtyard_dusk", c.blendFilePath));
    ASSERT_EQ(answer["event"]["data"]["takes"].size(), 1u) << answer.dump();
    EXPECT_EQ(answer["event"]["data"]["takes"][0]["environment_hdri"], c.hdri);
  }
}

TEST(PluginTakeFeed, LeftOutTakesAndFailuresOfEachStage) {
  // Having nothing to send is no failure: the list is empty and error_message is absent.
  const std::string noTakes = feedAnswer(R"({"takes":[],"downloading":false})");
  // The message tells which stage failed, the scene here and the takes below. It gives the uid as
  // it is, while the log puts "c-" in front of it.
  const std::string sceneFailed =
      feedAnswer(R"({"takes":[],"downloading":false,"error_message":"Unable to fetch composable c_nowhere"})");
  const std::string takesFailed = feedAnswer(
      R"({"takes":[],"downloading":false,"error_message":"Unable to fetch takes for composable c_courtyard_dusk"})");
  struct Case {
    const char* name;
    std::string uid;
    bool unpacked;
    std::function<void(FeedFixture&)> given;
    std::string answer;  // empty: only the uids below
    std::vector<std::string> uids;
    std::string logged;
  };
  // Leaves the scene with two complete takes, so a case that then expects fewer owes that to its
  // own change or to the uid it asks for.
  const auto both = [](FeedFixture& t) {
    t.cacheCourtyard();
    t.download(TakeSeed::kStillTakeId);
    t.download(TakeSeed::kVideoTakeId);
  };
  // The first case asks for another scene while the courtyard's takes are cached and complete,
  // which shows that takes are picked by composable.
  const std::vector<Case> cases = {
      {"no cached takes", "c_stone_hall", true, both, noTakes, {}, ""},
      {"only a processing take",
       "c_courtyard_dusk",
       true,
       [](FeedFixture& t) { t.cache(TakeSeed::kProcessingTakeId); },
       noTakes,
       {},
       ""},
      {"one take partly on disk",
       "c_courtyard_dusk",
       true,
       [&](FeedFixture& t) {
         both(t);
         // A single missing file leaves the whole take out, while the video take is still sent.
         QFile::remove(t.depFile(TakeSeed::kStillTakeId, [&](const Take& k) { return k.getHumanDepthPath(t.deps); }));
       },
       "",
       {"tk_courtyard_2"},
       ""},
      {"no take complete",
       "c_courtyard_dusk",
       true,
       [](FeedFixture& t) {
         t.cacheCourtyard();
         t.download(TakeSeed::kStillTakeId);
         // The video take has a record but no files and the still one now lacks its backplate, so
         // both are left out without this counting as an error.
         QFile::remove(t.depFile(TakeSeed::kStillTakeId, [&](const Take& k) { return k.getBackplatePath(t.deps); }));
       },
       noTakes,
       {},
       ""},
      {"unknown scene",
       "c_nowhere",
       true,
       both,
       sceneFailed,
       {},
       "failed to fetch composable c-c_nowhere Exception: composable not found"},
      {"a take without a backplate address",
       "c_courtyard_dusk",
       true,
       [&](FeedFixture& t) {
         both(t);
         // Replaces the good record cached by the line above. Unlike a missing file, a missing
         // address fails the whole stage, so the complete video take is not sent either.
         t.cache(TakeSeed::kStillTakeId, [](Json& j) { j["take_type"]["still_ar_backplate_download_url"] = nullptr; });
       },
       takesFailed,
       {},
       "failed to fetch takes Exception: failed to fetch frameDataPath or backplatePath"},
      {"the compositing file not unpacked yet",
       "c_courtyard_dusk",
       false,
       both,
       takesFailed,
       {},
       "failed to fetch takes Exception: unhandled AssetUnpackerState.unpacking()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, since the cases change the cache and the files, and the gate
    // has to be set before the endpoint starts.
    FeedFixture t(c.unpacked);
    c.given(t);
    const std::string answer = t.feed(c.uid);
    // An empty text marks the case whose answer holds paths in a temporary folder; there the uids
    // are enough.
    if (!c.answer.empty()) {
      EXPECT_EQ(answer, c.answer);
    }
    // Checked for failures as well, where the expected list is empty.
    EXPECT_EQ(t.uidsIn(answer), c.uids);
    if (!c.logged.empty()) {
      EXPECT_TRUE(t.fx.logged(c.logged)) << c.logged;
    }
  }
}

TEST(PluginTakeFeed, LightingValuesAreZeroWhileTheRemoteConfigurationIsNotIn) {
  // The assets are unpacked but the configuration is not in, so lighting is the one thing this
  // feed has to do without.
  FeedFixture t(true, false);
  t.cache(TakeSeed::kStillTakeId);
  t.download(TakeSeed::kStillTakeId);
  const std::string answer = t.feed();
  // Missing values are written as 0.0 and not left out, and the feed neither fails nor waits for
  // them. The closing brace shows that they still end the take.
  EXPECT_NE(
      answer.find(
          R"("exposure_offset":0.0,"exposure_scale_value":0.0,"direction_light_intensity":0.0,"direct_sun_hdri_intensity_multiplier":0.0})"),
      std::string::npos)
      << answer;
}

TEST(PluginTakeFeed, AFailingFetchOfTheTakesVersionFailsTheTakeStage) {
  FeedFixture t;
  t.cacheCourtyard();
  // The take's own files are complete, so the failure below can come only from its version.
  t.download(TakeSeed::kStillTakeId);
  // A version the service does not know: its holder's fetch fails.
  t.cache(TakeSeed::kStillTakeId, [](Json& j) { j["composable_version_id"] = 999999; });
  // One take whose version cannot be fetched empties the whole list; the answer names the stage
  // and the scene, not the take.
  EXPECT_EQ(
      t.feed(),
      feedAnswer(
          R"({"takes":[],"downloading":false,"error_message":"Unable to fetch takes for composable c_courtyard_dusk"})"));
  // The text stops before the reason, because that comes from the failed fetch and is not part of
  // what is checked here.
  EXPECT_TRUE(t.fx.logged("failed to fetch takes "));
}

TEST(PluginTakeFeed, ExperimentalFeaturesAndTheOcclusionOfEachTakeKind) {
  FeedFixture t;
  t.cache(TakeSeed::kStillTakeId, [](Json& j) {
    // One name that is known, one that is not, an empty one and a null. Four entries must come
    // out: what cannot be recognised is passed on as unknown rather than dropped, and the order is
    // kept.
    j["take_config"]["experimental_features"] = Json::array({"HumanGeoNodes", "Unheard", "", nullptr});
  });
  t.download(TakeSeed::kStillTakeId);
  const Json answer = Json::parse(t.feed());
  // Asserted before the take is read below, since index 0 is valid only if the take was not left
  // out over its odd features.
  ASSERT_EQ(answer["event"]["data"]["takes"].size(), 1u) << answer.dump();
  EXPECT_EQ(
      answer["event"]["data"]["takes"][0]["experimental_features"],
      Json::parse(R"([{"value":"human_geo_nodes"},{"value":"unknown"},{"value":"unknown"},{"value":"unknown"}])"));

  struct Case {
    const char* name;
    Json takeType;
    const char* occlusion;
  };
  const Json still = (*t.seed.take(TakeSeed::kStillTakeId))["take_type"];
  const Json video = (*t.seed.take(TakeSeed::kVideoTakeId))["take_type"];
  // Takes the record by value, so each case changes its own copy and the still and video records
  // can be used again.
  const auto with = [](Json type, const char* preference) {
    type["human_occlusion"] = preference;
    return type;
  };
  // The preference decides for both kinds of take, while the processing take's unchanged record
  // must give "disabled".
  const std::vector<Case> cases = {
      {"still, none", with(still, "None"), "disabled"},
      {"still, stencil", with(still, "PreferHumanStencilOcclusion"), "stencil"},
      {"still, depth", with(still, "PreferHumanDepthOcclusion"), "depth"},
      {"video, none", with(video, "None"), "disabled"},
      {"video, depth", with(video, "PreferHumanDepthOcclusion"), "depth"},
      {"placeholder", (*t.seed.take(TakeSeed::kProcessingTakeId))["take_type"], "disabled"},
  };
  for (const Case& c : cases) {
    // Calls the mapping directly, without a request, so these cases need no cached takes or files.
    EXPECT_EQ(getJdiHumanOcclusionType(TakeType::fromJson(c.takeType)).toJson()["value"], c.occlusion) << c.name;
  }
}

}  // namespace
}  // namespace vorlane::test::plugin_take_feed
