// What add-ons are told of a scene's version, for every state of the version's holder and every
// status the service gives, as the exact JSON they read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/data_models/common/load_source.h"
#include "app/data_models/composables/composable_version.h"
#include "app/state/http_connection/composable_info.h"
#include "tests/app/data_models/composables/composable_version_fixtures.h"

namespace vorlane::composable_info_result_test {
namespace {

// Builds composable versions from JSON, wraps them in holder states and compares the text that
// generateInfoResult gives, character by character, with what is expected. versionWith sets the
// content version, status and update time; syncedWith and buildingStage put a status under test
// into a synced state; resultBytes writes the expected text around the same content version and
// time. The values in versionWith and resultBytes therefore have to change together. The second
// test follows the update time alone, first through composableInfoTimeText and then through a
// whole result.
ComposableVersion versionWith(Json status, const char* updatedAt = "2026-03-01T12:00:00+02:00") {
  Json json = version_fixtures::smallVersion();
  // Differs from the 0 expected of states without a version, so a result that missed the version's
  // own number would show.
  json["content_version"] = 7;
  json["status"] = std::move(status);
  json["updated_at"] = updatedAt;
  return ComposableVersion::fromJson(json);
}

// The holder is plainly synced here, so the expected message and updating flag depend on the
// status inside the version. No failure is passed: an error_message in these rows comes from the
// status, unlike the row of a failed local save, which hands one to the holder.
ComposableVersionState syncedWith(Json status) {
  return ComposableVersionState::synced(versionWith(std::move(status)), LoadSource::network(), Instant::fromMicros(0),
                                        true, true, false);
}

// A building status nests its stage as a bare name. An unrecognised stage still counts as
// building: the table expects updating true with "-" as its message, whereas an unrecognised
// status gives false and "Unknown".
Json buildingStage(const char* stage) { return {{"status_type", "BuildingComposableVersionStatus"}, {"stage", stage}}; }

// The 7 and the time are those of versionWith: 12:00 at +02:00 is 10:00 UTC. `more` lands just
// before the closing brace and must bring its own leading comma. Nothing is escaped, so a message
// with a quote in it would need escaping by the caller.
std::string resultBytes(const char* updating, const char* message, const std::string& more = "") {
  return std::string(
             R"({"composable_name":"Kitchen","backend_content_version":7,"updated_at":"2026-03-01T10:00:00.000Z","updating":)") +
         updating + R"(,"update_message":")" + message + "\"" + more + "}";
}

// Compares dumped text, not parsed JSON, so the order of the keys counts, and so does the absence
// of error_message where there is no error.
TEST(ComposableInfoResult, EveryStateAndStatusGivesItsTexts) {
  // Shows up only in the two rows whose state holds no version, not synced and deleted, where it
  // stands in for the update time. The half second given as .5 must come out as .500.
  const Instant now = Instant::parseIso("2026-04-02T08:30:00.5Z");
  const Json defaultStatus = {{"status_type", "DefaultComposableVersionStatus"}};
  // Carries the default status, whose own text is "Default" with updating false. The rows for
  // building, retrying, deleting and the like expect other texts, which proves that the holder's
  // state wins over the version's status.
  const ComposableVersion version = versionWith(defaultStatus);
  struct Case {
    const char* name;
    ComposableVersionState state;
    std::string expected;
  };
  // Two rows named "deleted" differ in kind: a synced version with a deleted status keeps its
  // number 7 and its time, while the deleted holder state has no version and gives 0 and `now`.
  const std::vector<Case> cases = {
      {"default", syncedWith(defaultStatus), resultBytes("false", "Default")},
      {"deleted", syncedWith({{"status_type", "DeletedComposableVersionStatus"}}), resultBytes("false", "Deleted")},
      {"cancelled", syncedWith({{"status_type", "CancelledComposableVersionStatus"}}),
       resultBytes("false", "Cancelled")},
      {"unknown status", syncedWith({{"status_type", "ArchivedComposableVersionStatus"}}),
       resultBytes("false", "Unknown")},
      {"queued", syncedWith(buildingStage("QueuedForBuildingComposableBuildingStage")),
       resultBytes("true", "Queued for Building")},
      {"testing", syncedWith(buildingStage("TestingComposableBuildingStage")), resultBytes("true", "Testing Scene")},
      {"building", syncedWith(buildingStage("BuildingComposableBuildingStage")), resultBytes("true", "Building")},
      {"queued proxy", syncedWith(buildingStage("QueuedForProxyGenerationComposableBuildingStage")),
       resultBytes("true", "Queue for Proxy Generation")},
      {"proxy", syncedWith(buildingStage("GeneratingProxyComposableBuildingStage")),
       resultBytes("true", "Generating Proxy")},
      {"queued splat", syncedWith(buildingStage("QueuedForSplatGenerationComposableBuildingStage")),
       resultBytes("true", "Queue for Splat Generation")},
      {"splat", syncedWith(buildingStage("GeneratingSplatComposableBuildingStage")),
       resultBytes("true", "Generating Splat")},
      {"unknown stage", syncedWith(buildingStage("PaintingComposableBuildingStage")), resultBytes("true", "-")},
      {"failed",
       syncedWith({{"status_type", "FailedComposableVersionStatus"},
                   {"error", "SceneBuildComposableVersionFailed"},
                   {"message", "no mesh"}}),
       resultBytes("false", "Failed", R"(,"error_message":"ComposableVersionFailed.sceneBuild(): no mesh")")},
      {"failed without a message",
       syncedWith({{"status_type", "FailedComposableVersionStatus"}, {"error", "QueueTimeoutComposableVersionFailed"}}),
       resultBytes("false", "Failed", R"(,"error_message":"ComposableVersionFailed.queueTimeout(): null")")},
      {"failed of an unknown kind",
       syncedWith({{"status_type", "FailedComposableVersionStatus"}, {"error", "Melted"}, {"message", "m"}}),
       resultBytes("false", "Failed", R"(,"error_message":"ComposableVersionFailed.unknown(): m")")},
      {"a failed local save",
       ComposableVersionState::synced(
           version, LoadSource::network(), Instant::fromMicros(0), true, true, false,
           CVFailure::updateFailure("Failed to build blend scene: Exception: disk full", Instant::fromMicros(0))),
       resultBytes("false", "Default", R"(,"error_message":"Failed to build blend scene: Exception: disk full")")},
      {"not synced", ComposableVersionState::notSynced(),
       R"({"composable_name":"Kitchen","backend_content_version":0,"updated_at":"2026-04-02T08:30:00.500Z","updating":true,"update_message":"Not Synced"})"},
      {"building state", ComposableVersionState::building(version), resultBytes("true", "Building")},
      {"retrying", ComposableVersionState::retrying(version), resultBytes("true", "Retrying")},
      {"cancelling", ComposableVersionState::cancelling(version), resultBytes("true", "Cancelling")},
      {"extracting", ComposableVersionState::extracting(version), resultBytes("true", "Extracting")},
      {"updating", ComposableVersionState::updating(0.4, version), resultBytes("true", "Updating")},
      {"building a delta",
       ComposableVersionState::buildingDelta(0.1, "Creating Delta", "Capturing project file changes...", version),
       resultBytes("true", "Creating Delta")},
      {"deleting", ComposableVersionState::deleting(version), resultBytes("true", "Deleting")},
      {"updating details", ComposableVersionState::updatingDetails(version), resultBytes("true", "Updating")},
      {"deleted", ComposableVersionState::deleted(),
       R"({"composable_name":"Kitchen","backend_content_version":0,"updated_at":"2026-04-02T08:30:00.500Z","updating":false,"update_message":"Deleted"})"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the row's name tells which one
  // failed.
  for (const auto& c : cases)
    EXPECT_EQ(generateInfoResult("Kitchen", c.state, now).toJson().dump(), c.expected) << c.name;
}

// The fraction has three digits when the time falls on a whole millisecond, so .120 stays .120 and
// no fraction becomes .000; otherwise it has six, as in .123456.
TEST(ComposableInfoResult, TimesAreUtcWithMillisecondsOrMicroseconds) {
  // The last row carries the offset over a year's end: 23:59:59.999 at -01:00 is one hour later in
  // UTC, 00:59:59.999 on 1 January 2027.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"2026-03-01T12:00:00+02:00", "2026-03-01T10:00:00.000Z"},
      {"2026-03-01T10:00:00.120Z", "2026-03-01T10:00:00.120Z"},
      {"2026-03-01T10:00:00.123456Z", "2026-03-01T10:00:00.123456Z"},
      {"2026-12-31T23:59:59.999-01:00", "2027-01-01T00:59:59.999Z"},
  };
  for (const auto& [given, expected] : cases) {
    EXPECT_EQ(composableInfoTimeText(Instant::parseIso(given)), expected) << given;
    const auto state =
        ComposableVersionState::extracting(versionWith({{"status_type", "DefaultComposableVersionStatus"}}, given));
    // `now` is the epoch here, so a result that took it in place of the version's time would read
    // 1970 and fail.
    EXPECT_EQ(generateInfoResult("K", state, Instant::fromMicros(0)).updatedAt, expected) << given;
  }
}

}  // namespace
}  // namespace vorlane::composable_info_result_test
