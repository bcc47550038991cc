/*
 * Runs the composable version commands (retry, cancel, convert and the splat calls) against a fake
 * cloud over HTTP, with a scripted holder in place of the real one. A command sees the holder
 * through the callbacks of a VersionCommandHost: it reads the state, publishes new ones, and hands
 * over cache writes and composable deltas, which the holder records. The fixture collects
 * published states in order, and a test compares them with the requests sent. Showing a synced
 * state comes first, since retry, cancel and convert refuse to start from the other states tried
 * here.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data_models/composables/composable_version.h"
#include "app/platform/preferences_store.h"
#include "app/state/composables/composable_version_commands.h"
#include "app/state/composables/composable_version_state.h"
#include "app/state/composables/local_building_provider.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/utils/async.h"
#include "tests/support/fixed_token_source.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/graphql_session.h"
#include "tests/support/run_task.h"
#include "tests/support/service_config_fixture.h"

using namespace vorlane;
using fakes::runTask;

namespace composable_version_commands_test {
namespace {

// A version holder reduced to what the commands use: its state, and records of what they asked of it.
class ScriptedHolder final : public state::StateHolder<ComposableVersionState> {
 public:
  explicit ScriptedHolder(std::int64_t id) : id_(id) {}

  // Builds the callbacks a command works through. They capture a bare pointer to the holder, so
  // the guard is taken along to tell whether the holder still exists.
  VersionCommandHost host() {
    VersionCommandHost h;
    h.id = id_;
    h.container = &ref().container();
    const state::WorkGuard alive = guard();
    // The guard is asked first: when it has expired, the short circuit keeps mounted() from being
    // called on a destroyed holder.
    h.mounted = [this, alive] { return !alive.expired() && mounted(); };
    // Reading and publishing carry no guard of their own, so they may be called only while the
    // holder lives.
    h.state = [this] { return state(); };
    h.publish = [this](ComposableVersionState s) { setState(std::move(s)); };
    h.writeToCache = [this, alive](ComposableVersion v, std::optional<Instant> fullUpdatedAt) {
      return recordCacheWrite(this, alive, std::move(v), fullUpdatedAt);
    };
    // A delta that comes after the holder is gone is dropped, as a late cache write is.
    h.queueComposableDelta = [this, alive](std::int64_t composableId, Json diff) {
      if (!alive.expired()) composableDeltas.emplace_back(composableId, std::move(diff));
    };
    return h;
  }
  // Sets a state from outside any command, which lets a test choose the starting point or imitate
  // a live update.
  void show(ComposableVersionState s) { setState(std::move(s)); }
  // A static coroutine with parameters by value: they are copied into its frame, so it depends
  // neither on the lambda that called it nor on a living holder. The guard is checked before the
  // pointer is used.
  static QCoro::Task<> recordCacheWrite(ScriptedHolder* self, state::WorkGuard alive, ComposableVersion v,
                                        std::optional<Instant> fullUpdatedAt) {
    if (!alive.expired()) self->cacheWrites.emplace_back(std::move(v), fullUpdatedAt);
    co_return;
  }

  // The time beside each version is set when the command offers the record as a full copy, and
  // empty when it does not.
  std::vector<std::pair<ComposableVersion, std::optional<Instant>>> cacheWrites;
  std::vector<std::pair<std::int64_t, Json>> composableDeltas;

 protected:
  ComposableVersionState build() override { return ComposableVersionState::notSynced(); }

 private:
  std::int64_t id_;
};

// The holder is kept alive without a listener, so its records are still there when a test looks it
// up again after the command.
const state::NotifierFamily<ScriptedHolder, std::int64_t> scriptedHolderProvider("scriptedHolderProvider",
                                                                                 state::Lifetime::KeepAlive);

// Finishes at once and notes the requested duration, so a pause of a second can be checked without
// spending it.
class RecordingDelay final : public Delay {
 public:
  QCoro::Task<> wait(Duration duration) override {
    waits.push_back(duration);
    co_return;
  }
  std::vector<Duration> waits;
};

// A seeded version of the fake cloud, as its detail call serves it.
ComposableVersion seededVersion(std::int64_t id) {
  QFile file(QStringLiteral(VORLANE_TEST_DATA_DIR "/../../tools/fake_cloud/data/composable_versions.json"));
  // This check does not stop the function. If the file cannot be opened, parsing the empty text
  // throws next.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  for (const Json& v : Json::parse(file.readAll().toStdString())) {
    if (v["id"] == id) return ComposableVersion::fromJson(v);
  }
  // An unknown id ends the test with its number in the message instead of handing on an empty
  // version.
  throw std::runtime_error("no seeded version " + std::to_string(id));
}

// Returns a fixed text when nothing is thrown, so a missing exception shows up as a readable
// mismatch in the caller's comparison.
std::string thrownText(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "nothing thrown";
}

// The commands against the fake cloud over HTTP on 127.0.0.1: REST with the seeded account's
// token, GraphQL through a real client, the scenes root in a temporary folder.
struct VersionCommands : ::testing::Test {
  // Members are initialised in the order of declaration: the token needs the session, and the
  // client needs both.
  fakes::GraphqlSession session;
  QString token = session.accountIdToken();
  QTemporaryDir dir;
  std::shared_ptr<ManualTime> clock = std::make_shared<ManualTime>();
  std::shared_ptr<RecordingDelay> delay = std::make_shared<RecordingDelay>();
  api::GraphqlClientPtr client = session.client(session.openBox(), token);
  std::unique_ptr<state::Container> c;
  std::vector<std::optional<std::int64_t>> localBuilding;
  // Declared after the container and the vector it fills, so it is destroyed before them. The same
  // order holds for the subscription to published states.
  std::optional<state::Subscription> localBuildingSub;
  std::vector<ComposableVersionState> published;
  std::optional<state::Subscription> publishedSub;

  void SetUp() override {
    // The override below keeps its own copy of the client pointer, because its lambda is called
    // after SetUp's locals may be gone.
    auto given = client;
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(serviceConfigProvider, fakes::servicesAt(session.cloud.baseUrl())),
        state::overrideWithValue(restIdTokenSourceProvider,
                                 std::shared_ptr<IdTokenSource>(std::make_shared<fakes::FixedTokenSource>(token))),
        state::overrideWithValue(delayProvider, std::shared_ptr<Delay>(delay)),
        state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(clock)),
        state::overrideWithValue(
            preferencesProvider,
            std::shared_ptr<PreferencesStore>(std::make_shared<QtPreferencesStore>(dir.filePath("prefs.ini")))),
        fakes::folderAt(scenesFolderProvider, dir.filePath("Scenes")),
        fakes::folderAt(depsPathProvider, dir.filePath("deps") + "/"),
        state::Override{&clientProvider, [given](const state::ArgBase*) -> std::unique_ptr<state::HolderBase> {
                          return std::make_unique<state::AsyncValueHolder<api::GraphqlClientPtr>>(
                              [given](state::Ref&) -> QCoro::Task<api::GraphqlClientPtr> { co_return given; });
                        }}});
    // Reading the two providers creates their controllers. The loop then runs events until the
    // scene location has left its uninitialized state, so that a test does not begin halfway
    // through that work.
    c->read(localSettingsStateProvider);
    c->read(sceneLocationControllerProvider);
    fakes::processEventsUntil(
        [&] { return c->read(sceneLocationControllerProvider).kind != SceneLocationState::Kind::uninitialized; });
  }

  // The first call also subscribes to the holder it returns. Later calls do not move the
  // subscription, so a test that used two ids would find only the first one's states in the
  // published list.
  ScriptedHolder& holder(std::int64_t id) {
    auto& h = c->notifier(scriptedHolderProvider(id));
    if (!publishedSub) {
      publishedSub.emplace(c->listen(scriptedHolderProvider(id),
                                     [this](const auto&, const ComposableVersionState& s) { published.push_back(s); }));
    }
    return h;
  }
  // Has to be called before the command, otherwise the first value of the cell would be missed.
  void watchLocalBuilding(std::int64_t composableId) {
    localBuildingSub.emplace(
        c->listen(localBuildingComposableVersionProvider(composableId),
                  [this](const auto&, const std::optional<std::int64_t>& v) { localBuilding.push_back(v); }));
  }
  cv_state::Synced showSynced(std::int64_t id, std::optional<CVFailure> failure = std::nullopt) {
    auto& h = holder(id);
    // The state starts out as downloaded although the files are absent from the temporary folder.
    // A command that looks again therefore shows up as a change to false.
    h.show(ComposableVersionState::synced(seededVersion(id), LoadSource::cache(std::nullopt), clock->now(), true, false,
                                          true, std::move(failure)));
    // Drops the state published by this setup, so index 0 is the first one a command publishes.
    published.clear();
    // Returns a copy, which stays valid as the start state after the command has replaced the
    // holder's state.
    return *h.state().syncedOrNull();
  }
  std::vector<fake_cloud::RecordedRequest> sent(const QString& path) {
    auto list = session.cloud.requests(path);
    return {list.begin(), list.end()};
  }
};

}  // namespace

TEST(VersionCommandBodies, ConversionBodyKeysInOrderAsExactBytes) {
  Json standard = seededVersion(3101).toJson();
  Json blender = seededVersion(3202).toJson();
  Json blenderWithoutSource = blender;
  // Removes the key altogether, which is different from a null value, to see that the body still
  // sends an explicit null.
  blenderWithoutSource["composable_type"]["scene_type"].erase("from_composable_version_id");
  const std::string head =
      R"({"uid":"UID","composable_id":CID,"name":"Blend Original","platform_type":"DesktopAppPlatformType",)"
      R"("auto_generate_proxy":false,"composable_type_in":{"composable_type_key":"SceneComposableType",)"
      R"("scene_type":{"scene_type_key":"BlenderComposableSceneType","composable_version_id":SRC}}})";
  // Fills three placeholders of three characters each. The search is case sensitive, so it passes
  // over the lower-case key uid and finds UID. For the standard version 3101, SRC becomes 3101.
  auto expected = [&](const Json& v, const std::string& src) {
    std::string s = head;
    s.replace(s.find("UID"), 3, v["uid"].get<std::string>());
    s.replace(s.find("CID"), 3, std::to_string(v["composable_id"].get<std::int64_t>()));
    s.replace(s.find("SRC"), 3, src);
    return s;
  };
  const auto fromId = blender["composable_type"]["scene_type"]["from_composable_version_id"];
  struct Case {
    const char* name;
    Json version;
    std::string body;
  };
  for (const Case& c : std::vector<Case>{
           {"standard: its own id", standard, expected(standard, "3101")},
           {"Blender: the version it came from", blender, expected(blender, fromId.dump())},
           {"Blender without a source: null", blenderWithoutSource, expected(blenderWithoutSource, "null")}}) {
    // Comparing the dumped text makes the key order part of the check, which comparing parsed
    // values need not do.
    EXPECT_EQ(version_commands::convertBody(ComposableVersion::fromJson(c.version)).dump(), c.body) << c.name;
  }
  // Only the start of the message is compared, because the text goes on after the type name.
  EXPECT_EQ(
      thrownText([] { version_commands::convertBody(seededVersion(3301)); }).rfind("unhandled ComposableType.asset", 0),
      0u);
}

TEST_F(VersionCommands, RetryStaysRetryingAndReturnsAfterItsPause) {
  const cv_state::Synced start = showSynced(3201);
  const ComposableVersion answer = runTask(version_commands::retryComposableVersion(holder(3201).host(), start.data));

  ASSERT_EQ(sent("/composable-api/v2/composable-versions/3201/retry").size(), 1u);
  EXPECT_TRUE(sent("/composable-api/v2/composable-versions/3201/retry")[0].body.isEmpty());
  EXPECT_EQ(answer.status.toJson()["status_type"], "BuildingComposableVersionStatus");
  // Retrying is the only state published. The service's answer goes to the caller and to the
  // cache, and the holder is still retrying when the command returns, so something else has to
  // move it on.
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0], ComposableVersionState::retrying(start.data));
  EXPECT_EQ(holder(3201).state(), ComposableVersionState::retrying(start.data));
  // The one-second pause is asked for once, through the injected delay.
  EXPECT_EQ(delay->waits, std::vector<Duration>{std::chrono::seconds(1)});
  ASSERT_EQ(holder(3201).cacheWrites.size(), 1u);
  EXPECT_EQ(holder(3201).cacheWrites[0].first, answer);
  EXPECT_FALSE(holder(3201).cacheWrites[0].second) << "a command's answer is no full copy";
}

TEST_F(VersionCommands, RetryAndCancelFailuresRestoreTheStartWithTheirTexts) {
  const fake_cloud::Json refusal{{"message", "Composable version is locked"}, {"code", 40911}};
  struct Case {
    const char* command;
    std::string prefix;
  };
  // Both commands run in one fixture. Showing the synced state at the top of each round replaces
  // the failure left by the round before.
  for (const Case& k : std::vector<Case>{{"retry", version_commands::kRetryFailurePrefix},
                                         {"cancel", version_commands::kCancelFailurePrefix}}) {
    const cv_state::Synced start = showSynced(3201);
    const QString path = QStringLiteral("/composable-api/v2/composable-versions/3201/") + k.command;
    session.cloud.failNext(path, 1, 409, QByteArray::fromStdString(refusal.dump()));
    const std::string raised = thrownText([&] {
      auto host = holder(3201).host();
      runTask(std::string(k.command) == "retry" ? version_commands::retryComposableVersion(host, start.data)
                                                : version_commands::cancelComposableVersion(host, start.data));
    });
    // The error text joins the service's message and its code in brackets. The holder's failure
    // holds the same text behind the command's prefix, so caller and state tell the same story.
    EXPECT_EQ(raised, "Composable version is locked (40911)") << k.command;
    const cv_state::Synced* after = holder(3201).state().syncedOrNull();
    ASSERT_TRUE(after) << k.command;
    ASSERT_TRUE(after->failure) << k.command;
    EXPECT_EQ(after->failure->message(), k.prefix + raised) << k.command;
    EXPECT_EQ(after->failure->timestamp(), clock->now());
    // Everything else is the start state, `downloaded` asked afresh (the seeded files are not here).
    EXPECT_EQ(after->copyWith({.downloaded = true, .failure = std::nullopt}), start.copyWith({.failure = std::nullopt}))
        << k.command;
    // The start state said true, so false shows that the files were looked for again when the
    // state was restored.
    EXPECT_FALSE(after->downloaded);
  }
  // Cancel ran last, so the failure left in the holder must be of the cancel kind and not the
  // retry kind.
  EXPECT_TRUE(holder(3201).state().syncedOrNull()->failure->toString().rfind("CVFailure.cancelFailure(message: ", 0) ==
              0);
}

TEST_F(VersionCommands, CancelPublishesTheServicesRecordFromTheNetwork) {
  // Starts from a state that already carries a failure, so cancelling is also tried on a version
  // whose retry went wrong before.
  const cv_state::Synced start = showSynced(3201, CVFailure::retryFailure("earlier", clock->now()));
  const ComposableVersion answer = runTask(version_commands::cancelComposableVersion(holder(3201).host(), start.data));

  EXPECT_EQ(answer.status.toJson()["status_type"], "CancelledComposableVersionStatus");
  // Cancel publishes twice, where retry publishes once: the busy state with the old data, then a
  // synced state with the service's record.
  ASSERT_EQ(published.size(), 2u);
  EXPECT_EQ(published[0], ComposableVersionState::cancelling(start.data));
  EXPECT_EQ(published[1], ComposableVersionState(start.copyWith(
                              {.data = answer, .loadSource = LoadSource::network(), .downloaded = false})));
  EXPECT_EQ(holder(3201).cacheWrites.at(0).first, answer);
}

TEST_F(VersionCommands, ACommandEndsOnANewerRecordThatArrivedMeanwhile) {
  // Runs the same race once with a successful answer and once with a refusal, since both ways out
  // of the command must respect the newer record.
  for (const bool fails : {false, true}) {
    const cv_state::Synced start = showSynced(3202);
    Json newerJson = start.data.toJson();
    // A date this far ahead makes the record newer than the start version and than what the
    // service answers now.
    newerJson["updated_at"] = "2099-01-01T00:00:00.000001Z";
    newerJson["name"] = "Renamed meanwhile";
    const ComposableVersion newer = ComposableVersion::fromJson(newerJson);
    const QString path = QStringLiteral("/composable-api/v2/composable-versions/3202/cancel");
    if (fails) session.cloud.failNext(path, 1, 409, R"({"message":"No","code":40912})");
    bool done = false;
    // The coroutine has no captures and takes its arguments by value, so they live in its frame
    // after the call returns. Catching the exception lets the flag be set on both ways out.
    auto run = [](VersionCommandHost host, ComposableVersion shown, bool* finished) -> QCoro::Task<> {
      try {
        co_await version_commands::cancelComposableVersion(std::move(host), std::move(shown));
      } catch (const std::exception&) {
      }
      *finished = true;
    };
    launch(run(holder(3202).host(), start.data, &done));
    // The busy state is already visible before the event loop has run, so the command publishes it
    // ahead of waiting for the answer.
    ASSERT_EQ(holder(3202).state(), ComposableVersionState::cancelling(start.data));
    // A live update reaches the busy holder while the request is out (its answer needs the loop).
    holder(3202).show(ComposableVersionState::cancelling(newer));
    ASSERT_TRUE(fakes::processEventsUntil([&] { return done; }));
    const cv_state::Synced* after = holder(3202).state().syncedOrNull();
    ASSERT_TRUE(after) << fails;
    // The newer record survives both rounds: neither the service's answer nor the start data
    // overwrites it. The refusal still leaves its failure on top of that record.
    EXPECT_EQ(after->data, newer) << fails;
    EXPECT_EQ(after->failure.has_value(), fails);
  }
}

TEST_F(VersionCommands, ConvertCreatesTheBlenderSceneAndMarksTheComposableMeanwhile) {
  const cv_state::Synced start = showSynced(3101);
  watchLocalBuilding(start.data.composableId);
  const ComposableVersion created = runTask(version_commands::convertStandardScene(holder(3101).host()));

  const auto posted = sent("/composable-api/v2/composable-versions/create");
  ASSERT_EQ(posted.size(), 1u);
  // The posted bytes are those of convertBody for the shown version, whose exact form has its own
  // test above.
  EXPECT_EQ(posted[0].body.toStdString(), version_commands::convertBody(start.data).dump());
  EXPECT_EQ(created.composableId, start.data.composableId);
  EXPECT_TRUE(created.composableType.toJson()["scene_type"]["scene_type_key"] == "BlenderComposableSceneType");

  // The cell names the version being converted, 3101, while the command runs and is emptied at the
  // end.
  EXPECT_EQ(localBuilding, (std::vector<std::optional<std::int64_t>>{3101, std::nullopt}));
  ASSERT_EQ(published.size(), 2u);
  EXPECT_EQ(published[0], ComposableVersionState::building(start.data));
  // The holder goes on showing the standard version, loaded anew.
  EXPECT_EQ(published[1],
            ComposableVersionState::synced(start.data, LoadSource::network(), clock->now(), false, false, false));
  ASSERT_EQ(holder(3101).cacheWrites.size(), 1u);
  // Here the record is stored with its own update time as a full copy, whereas the answer to a
  // retry is stored without one.
  EXPECT_EQ(holder(3101).cacheWrites[0].second, created.updatedAt);
  ASSERT_EQ(holder(3101).composableDeltas.size(), 1u);
  EXPECT_EQ(holder(3101).composableDeltas[0].first, start.data.composableId);
  // The composable is told of the new version by a delta with a single key. If the service created
  // version N, the text is {"updating_composable_version_id":N}.
  EXPECT_EQ(holder(3101).composableDeltas[0].second.dump(),
            R"({"updating_composable_version_id":)" + std::to_string(created.id) + "}");
  EXPECT_EQ(delay->waits, std::vector<Duration>{std::chrono::milliseconds(20)});
}

TEST_F(VersionCommands, ConvertingAnAssetFailsBeforeSendingAndLeavesTheCellEmpty) {
  const cv_state::Synced start = showSynced(3301);
  // Watched from before the start, because the cell is filled and emptied again within the one
  // command.
  watchLocalBuilding(start.data.composableId);
  const std::string raised = thrownText([&] { runTask(version_commands::convertStandardScene(holder(3301).host())); });

  EXPECT_EQ(raised.rfind("unhandled ComposableType.asset", 0), 0u) << raised;
  EXPECT_TRUE(sent("/composable-api/v2/composable-versions/create").empty());
  // The cell was set to 3301 before the body was built, so the exception has to pass through the
  // step that clears it. Without that step the composable would go on looking as if it were
  // building.
  EXPECT_EQ(localBuilding, (std::vector<std::optional<std::int64_t>>{3301, std::nullopt}));
  const cv_state::Synced* after = holder(3301).state().syncedOrNull();
  ASSERT_TRUE(after && after->failure);
  // The holder keeps the same text that the caller received, as a building failure at the current
  // time.
  EXPECT_EQ(*after->failure, CVFailure::buildingFailure(raised, clock->now()));
  EXPECT_EQ(c->read(localBuildingComposableVersionProvider(start.data.composableId)), std::nullopt);
}

TEST_F(VersionCommands, CommandsOutsideSyncedAreRefusedUnsent) {
  auto& h = holder(3201);
  const ComposableVersion v = seededVersion(3201);
  // Two states times three commands give six refusals, each with the state's own log text in the
  // message.
  for (const ComposableVersionState& s : {ComposableVersionState::notSynced(), ComposableVersionState::extracting(v)}) {
    h.show(s);
    for (int command = 0; command < 3; ++command) {
      const std::string raised = thrownText([&] {
        if (command == 0) runTask(version_commands::retryComposableVersion(h.host(), v));
        if (command == 1) runTask(version_commands::cancelComposableVersion(h.host(), v));
        if (command == 2) runTask(version_commands::convertStandardScene(h.host()));
      });
      EXPECT_EQ(raised, "unhandled " + s.logText());
      // Checked after each command, so a busy state published before the refusal and not taken
      // back would be noticed.
      EXPECT_EQ(h.state(), s);
    }
  }
  EXPECT_TRUE(sent("/composable-api/v2/composable-versions/").empty());
}

TEST_F(VersionCommands, SplatsSendTheirVariablesAndReadTheAnswer) {
  auto& h = holder(3201);
  // Splat calls go through in a state where the three commands above are refused.
  h.show(ComposableVersionState::notSynced());
  const Splat generated = runTask(version_commands::generateSplat(h.host(), "cv_3201"));
  const Splat regenerated = runTask(version_commands::regenerateSplat(h.host(), "cv_3201"));
  // The third argument asks for a new rendering. The call before leaves it out, and the variables
  // below show that it is then sent as false, not omitted.
  const Splat rerendered = runTask(version_commands::regenerateSplat(h.host(), "cv_3201", true));

  EXPECT_FALSE(generated.uid.empty());
  EXPECT_EQ(generated.status, SplatStatus::queuedStatus());
  EXPECT_FALSE(generated.artifacts);
  EXPECT_EQ(regenerated.status.toString().rfind("SplatStatus.", 0), 0u);
  EXPECT_NE(rerendered.uid, regenerated.uid);
  // Picks the request by operation name and by order of sending, so index 1 of RegenerateSplat is
  // the call with rerender.
  auto variables = [&](const char* op, int i) {
    return Json::parse(session.cloud.graphqlRequests(op).at(i).body.toStdString())["variables"].dump();
  };
  EXPECT_EQ(variables("GenerateSplat", 0), R"({"generate_splat_in":{"composable_uid":"cv_3201"}})");
  EXPECT_EQ(variables("RegenerateSplat", 0),
            R"({"regenerate_splat_in":{"composable_uid":"cv_3201","rerender":false}})");
  EXPECT_EQ(variables("RegenerateSplat", 1), R"({"regenerate_splat_in":{"composable_uid":"cv_3201","rerender":true}})");
  EXPECT_EQ(h.state(), ComposableVersionState::notSynced()) << "splats change no state";
}

TEST_F(VersionCommands, SplatFailuresNameTheBackendCodeWhenThereIsOne) {
  auto& h = holder(3201);
  // An unknown uid is answered with a backend code, which ends the message.
  EXPECT_EQ(thrownText([&] { runTask(version_commands::generateSplat(h.host(), "cv_nobody")); }),
            "Failed to generate splat: 40405");
  EXPECT_EQ(thrownText([&] { runTask(version_commands::regenerateSplat(h.host(), "cv_nobody")); }),
            "Failed to regenerate splat: 40405");
  // A plain 503 without a body brings no code, so the message closes with a full stop instead of a
  // number.
  session.cloud.failNext("/graphql", 1, 503);
  EXPECT_EQ(thrownText([&] { runTask(version_commands::regenerateSplat(h.host(), "cv_3201")); }),
            "Failed to regenerate splat.");
}

}  // namespace composable_version_commands_test
