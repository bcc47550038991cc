// The add-ons' scene information and save requests, answered by the endpoint on 127.0.0.1 from the
// fake cloud and a real cache file, as the exact JSON the add-ons read.

#include <gtest/gtest.h>

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/data_models/composables/dep_helpers.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/composables/local_building_provider.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/http_connection/plugin_request_handlers.h"
#include "tests/app/state/http_connection/endpoint_fixture.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/test_files.h"

namespace vorlane::test::plugin_request_handlers_test {
namespace {

// The version uid is fixed to one that no expected answer depends on: the composable uid alone
// decides which version is described.
std::string infoJson(const std::string& uid) {
  return R"({"event":{"data":{"composable_uid":")" + uid +
         R"(","composable_version_uid":"cv_other"},"key":"composable_info_request"},"jdi_key":"ComposableJdi"})";
}

// The blend path is a fixed relative one for which the tests create no file; a request carrying it
// is still taken on when the version allows a save.
std::string saveJson(const std::string& uid) {
  return R"({"event":{"data":{"composable_uid":")" + uid +
         R"(","blend_file_path":"relative/elsewhere.blend"},"key":"composable_save_request"},"jdi_key":"ComposableJdi"})";
}

std::string infoAnswer(const std::string& infoResult) {
  return R"({"event":{"data":{"info_result":)" + infoResult +
         R"(},"key":"composable_info_response"},"jdi_key":"ComposableJdi"})";
}

// Compared character for character, so any change of wording or spelling in the handler's reply
// shows up here.
constexpr char kSaveRefused[] =
    R"({"event":{"data":{"success":false,"error_message":"An error occured while saving the scene"},"key":"composable_save_response"},"jdi_key":"ComposableJdi"})";
constexpr char kSaveTaken[] =
    R"({"event":{"data":{"success":true},"key":"composable_save_response"},"jdi_key":"ComposableJdi"})";

// Takes the place of the automatic download check, so a synced version starts no download and
// files are there just when a test puts them there.
QCoro::Task<> noAutoDownload(state::Container&, std::int64_t, cv_state::Synced) { co_return; }

struct RequestsFixture {
  EndpointFixture fx;
  QTemporaryDir files;
  // Built from the folder above, so it has to stay declared after it.
  QString deps = files.filePath("deps") + "/";

  RequestsFixture() {
    QDir().mkpath(deps);
    // Handlers, sign-in and overrides are all settled before start(); the composables are seeded
    // afterwards, into the running container.
    fx.handlers = defaultPluginMessageHandlers();
    fx.f.signIn(fx.f.cloud->accountFirebaseUid());
    ComposableVersionAutoDownloadCheck check = noAutoDownload;
    EXPECT_TRUE(fx.start({fakes::folderAt(depsPathProvider, deps),
                          state::overrideWithValue(composableVersionAutoDownloadCheckProvider, check)}));
    fx.seedComposables();
  }

  // The service's record of a version changed, without a push to the application.
  void changeVersion(std::int64_t id, const Json& diff) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(fx.f.cloud->baseUrl().toString() + "/_control/v1/composable-versions/update"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // With the push set to none, nothing announces the change to the application, so an answer
    // that shows it must rest on a record read from the service.
    const Json body = {{"composable_version_id", id}, {"diff", diff}, {"push", "none"}};
    // Declared after the manager and therefore destroyed before it, which keeps the reply from
    // being deleted twice, as the manager is its parent.
    std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray::fromStdString(body.dump())));
    fakes::processEventsUntil([&] { return reply->isFinished(); });
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
  }
  // Every file the version needs, in the dependencies folder.
  void download(std::int64_t versionId) {
    // Reads the seed, not the service's changed record, so the list of files is the same whether
    // this runs before or after changeVersion().
    const ComposableVersion v = ComposableVersion::fromJson(*fakes::composableSeed().version(versionId));
    for (const FileDownloadRequest& r : DepHelpers::getComposableDeps(v))
      fakes::touchFile(DepHelpers::depPath(r, deps), "x");
  }
  void markSaving(std::int64_t composableId, std::optional<std::int64_t> versionId) {
    // A version id marks the composable as being saved from this machine; an empty value lifts the
    // mark.
    fx.c->notifier(localBuildingComposableVersionProvider(composableId)).set(versionId);
  }
};

TEST(PluginRequestHandlers, InfoAnswersTheVersionBeingChangedElseUpdatingElseCurrent) {
  struct Case {
    const char* name;
    std::string uid;
    std::function<void(RequestsFixture&)> given;
    std::string answer;
  };
  const std::string courtyard =
      R"({"composable_name":"Courtyard at Dusk","backend_content_version":3,"updated_at":"2025-11-05T18:30:00.000Z",)";
  // The cases below set the time as 09:00 at +01:00, and the answer must give it in UTC:
  // 2026-02-01T08:00:00.000Z.
  const std::string changed =
      R"({"composable_name":"Courtyard at Dusk","backend_content_version":3,"updated_at":"2026-02-01T08:00:00.000Z",)";
  const std::vector<Case> cases = {
      {"current version, asked about another", "c_courtyard_dusk", nullptr,
       infoAnswer(courtyard + R"("updating":false,"update_message":"Default"})")},
      {"testing on the service", "c_courtyard_dusk",
       [](RequestsFixture& r) {
         // The seeded record stays as it was in the cache; the stage alone turns updating to true
         // and supplies the message.
         r.changeVersion(
             3101, {{"status",
                     {{"status_type", "BuildingComposableVersionStatus"}, {"stage", "TestingComposableBuildingStage"}}},
                    {"updated_at", "2026-02-01T09:00:00.000+01:00"}});
       },
       infoAnswer(changed + R"("updating":true,"update_message":"Testing Scene"})")},
      {"failed on the service", "c_courtyard_dusk",
       [](RequestsFixture& r) {
         // A failed version no longer counts as updating. The error kind and the service's message
         // are joined into one error_message: sceneBuild() followed by "no camera".
         r.changeVersion(3101, {{"status",
                                 {{"status_type", "FailedComposableVersionStatus"},
                                  {"error", "SceneBuildComposableVersionFailed"},
                                  {"message", "no camera"}}},
                                {"updated_at", "2026-02-01T09:00:00.000+01:00"}});
       },
       infoAnswer(
           changed +
           R"("updating":false,"update_message":"Failed","error_message":"ComposableVersionFailed.sceneBuild(): no camera"})")},
      {"an updating version", "c_stone_hall", nullptr,
       infoAnswer(R"({"composable_name":"Stone Hall","backend_content_version":3,"updated_at":")" +
                  fakes::composableSeed().version(3203)->at("updated_at").get<std::string>() +
                  R"(","updating":true,"update_message":"Queue for Proxy Generation"})")},
      {"a save from Blender in progress", "c_courtyard_dusk",
       [](RequestsFixture& r) {
         const ComposableVersion v = ComposableVersion::fromJson(*fakes::composableSeed().version(3101));
         // Puts a local progress state into the version's holder. Its title becomes the update
         // message, while the time stays the seeded one because the record itself is unchanged.
         r.fx.c->notifier(composableVersionStateControllerProvider(3101))
             .publish(
                 ComposableVersionState::buildingDelta(0.1, "Creating Delta", "Capturing project file changes...", v));
         r.markSaving(301, 3101);
       },
       infoAnswer(courtyard + R"("updating":true,"update_message":"Creating Delta"})")},
      {"not in the cache", "c_nowhere", nullptr,
       R"({"event":{"data":{"error_message":"Error: composable not found"},"key":"composable_info_response"},"jdi_key":"ComposableJdi"})"},
  };
  for (const Case& c : cases) {
    RequestsFixture r;
    // Kept until the answer is compared, so the version's holder has a listener while a case
    // publishes to it and the request reads it.
    const state::Subscription hold =
        r.fx.c->listen(composableVersionStateControllerProvider(3101), [](const auto&, const auto&) {});
    if (c.given) c.given(r);
    const RawReply reply = r.fx.post(infoJson(c.uid));
    // The composable that is not in the cache also gets 200; its failure is told in the JSON body
    // alone.
    EXPECT_EQ(reply.status, 200) << c.name;
    EXPECT_EQ(reply.text(), c.answer) << c.name;
  }
}

TEST(PluginRequestHandlers, SaveIsRefusedWithTheFixedTextAndTheReasonLogged) {
  struct Case {
    const char* name;
    std::string uid;
    std::function<void(RequestsFixture&)> given;
    std::string reason;
  };
  // The number in a reason is the content version, not the id: 3202 is reported as version 2 and
  // 3101 as version 3. Where a case is about a status or a mark, the files are put in place first,
  // so that missing files cannot be the reason for the refusal.
  const std::vector<Case> cases = {
      {"not in the cache", "c_brass_lantern", nullptr, "composable c-c_brass_lantern not found"},
      {"not downloaded", "c_stone_hall", nullptr, "composable version 2 not downloaded"},
      // A standard scene has no files to rebuild a delta against.
      {"a standard scene", "c_courtyard_dusk", [](RequestsFixture& r) { r.download(3101); },
       "composable version 3 not downloaded"},
      {"building on the service", "c_stone_hall",
       [](RequestsFixture& r) {
         r.download(3202);
         r.changeVersion(
             3202,
             {{"status",
               {{"status_type", "BuildingComposableVersionStatus"}, {"stage", "BuildingComposableBuildingStage"}}}});
       },
       "composable version is currently building"},
      {"deleted", "c_stone_hall",
       [](RequestsFixture& r) {
         r.download(3202);
         // The files are still there, so the status by itself has to be enough for a refusal.
         r.changeVersion(3202, {{"status", {{"status_type", "DeletedComposableVersionStatus"}}}});
       },
       "composable version is deleted"},
      {"in an unknown status", "c_stone_hall",
       [](RequestsFixture& r) {
         r.download(3202);
         // A status type the application does not know must be read as unknown and refused, rather
         // than break the parsing of the record.
         r.changeVersion(3202, {{"status", {{"status_type", "FrozenComposableVersionStatus"}}}});
       },
       "composable version 2 is in an unknown state"},
      {"already being saved", "c_stone_hall",
       [](RequestsFixture& r) {
         r.download(3202);
         // Marks the same version the request would save, as if an earlier save had not ended yet.
         r.markSaving(302, 3202);
       },
       "composable c-c_stone_hall is already being saved"},
  };
  for (const Case& c : cases) {
    RequestsFixture r;
    if (c.given) c.given(r);
    const RawReply reply = r.fx.post(saveJson(c.uid));
    EXPECT_EQ(reply.status, 200) << c.name;
    EXPECT_EQ(reply.text(), kSaveRefused) << c.name;
    // The reply is the same for every case, so the log is the one place where the right check can
    // be told from a wrong one.
    EXPECT_TRUE(r.fx.logged(c.reason)) << c.name;
  }
}

TEST(PluginRequestHandlers, SaveOfAFailedVersionIsTakenOnAndAnsweredBeforeItRuns) {
  // Runs once with the seeded status and once with a failed build, since a failed version must not
  // block a new save.
  for (const bool failed : {false, true}) {
    RequestsFixture r;
    r.download(3202);
    if (failed) {
      r.changeVersion(
          3202, {{"status",
                  {{"status_type", "FailedComposableVersionStatus"}, {"error", "ProxyBuildComposableVersionFailed"}}}});
    }
    // Records each change from before the request on. The save can start and end while events are
    // pumped for the reply, so reading the mark afterwards could miss it altogether.
    std::vector<std::optional<std::int64_t>> marks;
    const state::Subscription sub =
        r.fx.c->listen(localBuildingComposableVersionProvider(302),
                       [&](const auto&, const std::optional<std::int64_t>& v) { marks.push_back(v); });
    const RawReply reply = r.fx.post(saveJson("c_stone_hall"));
    EXPECT_EQ(reply.text(), kSaveTaken) << failed;
    // The save runs on its own (here without a scene folder, so it ends failed) and lifts its mark.
    EXPECT_TRUE(fakes::processEventsUntil([&] { return !marks.empty() && !marks.back(); })) << failed;
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks.front(), std::optional<std::int64_t>(3202)) << failed;
  }
}

}  // namespace
}  // namespace vorlane::test::plugin_request_handlers_test
