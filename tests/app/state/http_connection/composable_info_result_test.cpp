// What add-ons are told of a scene's version, for every state of the version's holder and every
// status the service gives, as the exact JSON they read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/data_models/composables/composable_version.h"
#include "app/data_models/common/load_source.h"
#include "app/state/http_connection/composable_info.h"
#include "tests/app/data_models/composables/composable_version_fixtures.h"

namespace vorlane {
namespace {

ComposableVersion infoVersion(Json status, const char* updatedAt = "2026-03-01T12:00:00+02:00") {
  Json json = version_fixtures::smallVersion();
  json["content_version"] = 7;
  json["status"] = std::move(status);
  json["updated_at"] = updatedAt;
  return ComposableVersion::fromJson(json);
}

ComposableVersionState infoSynced(Json status) {
  return ComposableVersionState::synced(infoVersion(std::move(status)), LoadSource::network(),
                                        Instant::fromMicros(0), true, true, false);
}

Json buildingStage(const char* stage) {
  return {{"status_type", "BuildingComposableVersionStatus"}, {"stage", stage}};
}

std::string infoBytes(const char* updating, const char* message, const std::string& more = "") {
  return std::string(R"({"composable_name":"Kitchen","backend_content_version":7,"updated_at":"2026-03-01T10:00:00.000Z","updating":)") +
         updating + R"(,"update_message":")" + message + "\"" + more + "}";
}

TEST(ComposableInfoResult, EveryStateAndStatusGivesItsTexts) {
  const Instant now = Instant::parseIso("2026-04-02T08:30:00.5Z");
  const Json defaultStatus = {{"status_type", "DefaultComposableVersionStatus"}};
  const ComposableVersion version = infoVersion(defaultStatus);
  struct Case {
    const char* name;
    ComposableVersionState state;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"default", infoSynced(defaultStatus), infoBytes("false", "Default")},
      {"deleted", infoSynced({{"status_type", "DeletedComposableVersionStatus"}}), infoBytes("false", "Deleted")},
      {"cancelled", infoSynced({{"status_type", "CancelledComposableVersionStatus"}}), infoBytes("false", "Cancelled")},
      {"unknown status", infoSynced({{"status_type", "ArchivedComposableVersionStatus"}}), infoBytes("false", "Unknown")},
      {"queued", infoSynced(buildingStage("QueuedForBuildingComposableBuildingStage")), infoBytes("true", "Queued for Building")},
      {"testing", infoSynced(buildingStage("TestingComposableBuildingStage")), infoBytes("true", "Testing Scene")},
      {"building", infoSynced(buildingStage("BuildingComposableBuildingStage")), infoBytes("true", "Building")},
      {"queued proxy", infoSynced(buildingStage("QueuedForProxyGenerationComposableBuildingStage")),
       infoBytes("true", "Queue for Proxy Generation")},
      {"proxy", infoSynced(buildingStage("GeneratingProxyComposableBuildingStage")), infoBytes("true", "Generating Proxy")},
      {"queued splat", infoSynced(buildingStage("QueuedForSplatGenerationComposableBuildingStage")),
       infoBytes("true", "Queue for Splat Generation")},
      {"splat", infoSynced(buildingStage("GeneratingSplatComposableBuildingStage")), infoBytes("true", "Generating Splat")},
      {"unknown stage", infoSynced(buildingStage("PaintingComposableBuildingStage")), infoBytes("true", "-")},
      {"failed", infoSynced({{"status_type", "FailedComposableVersionStatus"}, {"error", "SceneBuildComposableVersionFailed"}, {"message", "no mesh"}}),
       infoBytes("false", "Failed", R"(,"error_message":"ComposableVersionFailed.sceneBuild(): no mesh")")},
      {"failed without a message", infoSynced({{"status_type", "FailedComposableVersionStatus"}, {"error", "QueueTimeoutComposableVersionFailed"}}),
       infoBytes("false", "Failed", R"(,"error_message":"ComposableVersionFailed.queueTimeout(): null")")},
      {"failed of an unknown kind", infoSynced({{"status_type", "FailedComposableVersionStatus"}, {"error", "Melted"}, {"message", "m"}}),
       infoBytes("false", "Failed", R"(,"error_message":"ComposableVersionFailed.unknown(): m")")},
      {"a failed local save", ComposableVersionState::synced(version, LoadSource::network(), Instant::fromMicros(0), true, true, false,
                                                             CVFailure::updateFailure("Failed to build blend scene: Exception: disk full", Instant::fromMicros(0))),
       infoBytes("false", "Default", R"(,"error_message":"Failed to build blend scene: Exception: disk full")")},
      {"not synced", ComposableVersionState::notSynced(),
       R"({"composable_name":"Kitchen","backend_content_version":0,"updated_at":"2026-04-02T08:30:00.500Z","updating":true,"update_message":"Not Synced"})"},
      {"building state", ComposableVersionState::building(version), infoBytes("true", "Building")},
      {"retrying", ComposableVersionState::retrying(version), infoBytes("true", "Retrying")},
      {"cancelling", ComposableVersionState::cancelling(version), infoBytes("true", "Cancelling")},
      {"extracting", ComposableVersionState::extracting(version), infoBytes("true", "Extracting")},
      {"updating", ComposableVersionState::updating(0.4, version), infoBytes("true", "Updating")},
      {"building a delta", ComposableVersionState::buildingDelta(0.1, "Creating Delta", "Capturing project file changes...", version),
       infoBytes("true", "Creating Delta")},
      {"deleting", ComposableVersionState::deleting(version), infoBytes("true", "Deleting")},
      {"updating details", ComposableVersionState::updatingDetails(version), infoBytes("true", "Updating")},
      {"deleted", ComposableVersionState::deleted(),
       R"({"composable_name":"Kitchen","backend_content_version":0,"updated_at":"2026-04-02T08:30:00.500Z","updating":false,"update_message":"Deleted"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(generateInfoResult("Kitchen", c.state, now).toJson().dump(), c.expected) << c.name;
}

TEST(ComposableInfoResult, TimesAreUtcWithMillisecondsOrMicroseconds) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"2026-03-01T12:00:00+02:00", "2026-03-01T10:00:00.000Z"},
      {"2026-03-01T10:00:00.120Z", "2026-03-01T10:00:00.120Z"},
      {"2026-03-01T10:00:00.123456Z", "2026-03-01T10:00:00.123456Z"},
      {"2026-12-31T23:59:59.999-01:00", "2027-01-01T00:59:59.999Z"},
  };
  for (const auto& [given, expected] : cases) {
    EXPECT_EQ(composableInfoTimeText(Instant::parseIso(given)), expected) << given;
    const auto state = ComposableVersionState::extracting(infoVersion({{"status_type", "DefaultComposableVersionStatus"}}, given));
    EXPECT_EQ(generateInfoResult("K", state, Instant::fromMicros(0)).updatedAt, expected) << given;
  }
}

}  // namespace
}  // namespace vorlane
