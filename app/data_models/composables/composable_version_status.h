/*
 * Describes a version's state with small tag structs gathered into three unions. Two of them, the
 * build stage and the failure kind, are text unions that convert to and from a single string. The
 * third is a record union whose alternatives may have fields, and its building and failed
 * alternatives embed the other two. The order is bottom up, tags, then their union, then the
 * status structs holding it, because a type must be complete before it can be a member. Values are
 * made through the static factories and taken apart through `map`, or `when` for failures.
 */
#pragma once

// The service's processing status of a composable version, chosen by "status_type", with the
// build stage and failure kind it holds, each carried as one text.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"

namespace vorlane {

struct BuildingStageBuilding {
  static constexpr std::string_view kName = "building", kText = "BuildingComposableBuildingStage";
};
struct BuildingStageGeneratingProxy {
  static constexpr std::string_view kName = "generatingProxy", kText = "GeneratingProxyComposableBuildingStage";
};
struct BuildingStageQueuedForBuilding {
  static constexpr std::string_view kName = "queuedForBuilding", kText = "QueuedForBuildingComposableBuildingStage";
};
struct BuildingStageQueuedForProxyGeneration {
  // This spelling is shared with the factory `queudForProxyGeneration`, while the type and kText
  // use another; a search for this stage needs both.
  static constexpr std::string_view kName = "queudForProxyGeneration",
                                    kText = "QueuedForProxyGenerationComposableBuildingStage";
};
struct BuildingStageQueuedForSplatGeneration {
  static constexpr std::string_view kName = "queuedForSplatGeneration",
                                    kText = "QueuedForSplatGenerationComposableBuildingStage";
};
struct BuildingStageGeneratingSplat {
  static constexpr std::string_view kName = "generatingSplat", kText = "GeneratingSplatComposableBuildingStage";
};
struct BuildingStageTesting {
  static constexpr std::string_view kName = "testing", kText = "TestingComposableBuildingStage";
};
// The alternative that stands for any stage text not matched by the others.
struct BuildingStageUnknown {
  static constexpr std::string_view kName = "unknown", kText = "Unknown";
};

// How far the service has got in building a version. An unrecognised stage is kept and written
// back, so a cached version keeps the service's code.
class BuildingStage : public record::TextUnion<BuildingStage, BuildingStageBuilding, BuildingStageGeneratingProxy,
                                               BuildingStageQueuedForBuilding, BuildingStageQueuedForProxyGeneration,
                                               BuildingStageQueuedForSplatGeneration, BuildingStageGeneratingSplat,
                                               BuildingStageTesting, BuildingStageUnknown> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "BuildingStage";
  // Lets a stage this program does not know survive a round trip: a text such as "compositing" is
  // read as the unknown stage and still written back as "compositing".
  static constexpr bool kKeepsUnknownText = true;

  // Each factory returns a bare tag struct, which the inherited constructors convert to the union.
  // Without the using-declaration above, these conversions would not compile.
  static BuildingStage building() { return BuildingStageBuilding{}; }
  static BuildingStage generatingProxy() { return BuildingStageGeneratingProxy{}; }
  static BuildingStage queuedForBuilding() { return BuildingStageQueuedForBuilding{}; }
  static BuildingStage queudForProxyGeneration() { return BuildingStageQueuedForProxyGeneration{}; }
  static BuildingStage queuedForSplatGeneration() { return BuildingStageQueuedForSplatGeneration{}; }
  static BuildingStage generatingSplat() { return BuildingStageGeneratingSplat{}; }
  static BuildingStage testing() { return BuildingStageTesting{}; }
  // Made from the empty tag, so it has no received text to write back, unlike an unknown stage
  // that was read from a string.
  static BuildingStage unknown() { return BuildingStageUnknown{}; }

  // An unrecognised text does not fail here; it gives the unknown stage with the text kept.
  static BuildingStage buildStageFromString(std::string_view text) { return fromJsonString(text); }
  // Copies the text into a string of its own, so the result stays valid after `stage` is gone.
  static std::string buildStageToString(const BuildingStage& stage) { return std::string(stage.toJsonString()); }
};

// kTitle: the title of the error dialog of a failed version of that kind.
struct ComposableVersionFailedSceneBuild {
  static constexpr std::string_view kName = "sceneBuild", kText = "SceneBuildComposableVersionFailed",
                                    kTitle = "Scene Build Failed";
};
struct ComposableVersionFailedAssetBuild {
  static constexpr std::string_view kName = "assetBuild", kText = "AssetBuildComposableVersionFailed",
                                    kTitle = "Asset Build Failed";
};
struct ComposableVersionFailedProxyBuild {
  static constexpr std::string_view kName = "proxyBuild", kText = "ProxyBuildComposableVersionFailed",
                                    kTitle = "Proxy Build Failed";
};
struct ComposableVersionFailedQueueTimeout {
  static constexpr std::string_view kName = "queueTimeout", kText = "QueueTimeoutComposableVersionFailed",
                                    kTitle = "Queue Timeout";
};
struct ComposableVersionFailedAssetTest {
  static constexpr std::string_view kName = "assetTest", kText = "AssetTestComposableVersionFailed",
                                    kTitle = "Asset Test Failed";
};
struct ComposableVersionFailedSplatGeneration {
  static constexpr std::string_view kName = "splatGeneration", kText = "SplatGenerationComposableVersionFailed",
                                    kTitle = "Splat Generation Failed";
};
// Needs a kTitle like the other kinds, because `title` names that constant for whichever kind is
// held.
struct ComposableVersionFailedUnknown {
  static constexpr std::string_view kName = "unknown", kText = "Unknown", kTitle = "Unknown Error";
};

// The kind of failure of a failed version; an unrecognised kind is kept and written back.
class ComposableVersionFailed
    : public record::TextUnion<ComposableVersionFailed, ComposableVersionFailedSceneBuild,
                               ComposableVersionFailedAssetBuild, ComposableVersionFailedProxyBuild,
                               ComposableVersionFailedQueueTimeout, ComposableVersionFailedAssetTest,
                               ComposableVersionFailedSplatGeneration, ComposableVersionFailedUnknown> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "ComposableVersionFailed";
  // A kind such as "diskFull" that is not listed shows the title "Unknown Error", while
  // `failureToString` still gives back "diskFull".
  static constexpr bool kKeepsUnknownText = true;

  // As with the stages, the tag struct converts through the inherited constructors.
  static ComposableVersionFailed sceneBuild() { return ComposableVersionFailedSceneBuild{}; }
  static ComposableVersionFailed assetBuild() { return ComposableVersionFailedAssetBuild{}; }
  static ComposableVersionFailed proxyBuild() { return ComposableVersionFailedProxyBuild{}; }
  static ComposableVersionFailed queueTimeout() { return ComposableVersionFailedQueueTimeout{}; }
  static ComposableVersionFailed assetTest() { return ComposableVersionFailedAssetTest{}; }
  static ComposableVersionFailed splatGeneration() { return ComposableVersionFailedSplatGeneration{}; }
  static ComposableVersionFailed unknown() { return ComposableVersionFailedUnknown{}; }

  static ComposableVersionFailed failureFromString(std::string_view text) { return fromJsonString(text); }
  // Returns an owned copy, independent of the lifetime of `kind`.
  static std::string failureToString(const ComposableVersionFailed& kind) { return std::string(kind.toJsonString()); }

  // The view refers to a constant of the tag type and not to this object, so it may be kept after
  // the object is destroyed.
  std::string_view title() const {
    // `kind` is a const reference, and `::` cannot be applied to a reference type, so the
    // qualifiers are stripped first. One generic handler serves all kinds; a new kind without a
    // kTitle stops the build here.
    return map([](const auto& kind) { return std::remove_cvref_t<decltype(kind)>::kTitle; });
  }

  // One handler per kind, in declaration order, called without arguments.
  template <class SceneBuild, class AssetBuild, class ProxyBuild, class QueueTimeout, class AssetTest,
            class SplatGeneration, class Unknown>
  decltype(auto) when(SceneBuild&& sceneBuild, AssetBuild&& assetBuild, ProxyBuild&& proxyBuild,
                      QueueTimeout&& queueTimeout, AssetTest&& assetTest, SplatGeneration&& splatGeneration,
                      Unknown&& unknownKind) const {
    // The caller's handlers are matched by position alone: two swapped arguments with equal return
    // types still compile and answer for the wrong kind. They are captured by reference and used
    // only during this call. The inner lambdas deduce a plain return type, so a handler that
    // returns a reference has its result copied.
    return map([&](const ComposableVersionFailedSceneBuild&) { return sceneBuild(); },
               [&](const ComposableVersionFailedAssetBuild&) { return assetBuild(); },
               [&](const ComposableVersionFailedProxyBuild&) { return proxyBuild(); },
               [&](const ComposableVersionFailedQueueTimeout&) { return queueTimeout(); },
               [&](const ComposableVersionFailedAssetTest&) { return assetTest(); },
               [&](const ComposableVersionFailedSplatGeneration&) { return splatGeneration(); },
               [&](const ComposableVersionFailedUnknown&) { return unknownKind(); });
  }
};

// An empty tag: being this alternative is all the status says.
struct DefaultComposableVersionStatus {
  static constexpr std::string_view kName = "defaultStatus", kText = "DefaultComposableVersionStatus";
};
struct DeletedComposableVersionStatus {
  static constexpr std::string_view kName = "deletedStatus", kText = "DeletedComposableVersionStatus";
};
struct BuildingComposableVersionStatus {
  static constexpr std::string_view kName = "buildingStatus", kText = "BuildingComposableVersionStatus";
  // The only data of this status. It keeps an unrecognised stage text, so the status as a whole
  // does so too.
  BuildingStage stage{};

  // Goes with `fields()` in the .cpp file; a member added to this struct has to be added to that
  // list as well to be part of the record.
  VORLANE_RECORD_FIELDS
};
struct CancelledComposableVersionStatus {
  static constexpr std::string_view kName = "cancelled", kText = "CancelledComposableVersionStatus";
};
struct FailedComposableVersionStatus {
  static constexpr std::string_view kName = "failed", kText = "FailedComposableVersionStatus";
  // Always present, with the unknown kind covering failures that are not listed.
  ComposableVersionFailed error{};
  // Optional, so a failure without a message stays distinct from one with an empty message; the
  // same holds for the stack trace.
  std::optional<std::string> message{};
  std::optional<std::string> stackTrace{};

  VORLANE_RECORD_FIELDS
};
// Has no member for the received status text, so unlike an unknown stage or failure kind this
// struct cannot say what the text was.
struct UnknownComposableVersionStatus {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

class ComposableVersionStatus
    : public record::RecordUnion<ComposableVersionStatus, DefaultComposableVersionStatus,
                                 DeletedComposableVersionStatus, BuildingComposableVersionStatus,
                                 CancelledComposableVersionStatus, FailedComposableVersionStatus,
                                 UnknownComposableVersionStatus> {
 public:
  static constexpr std::string_view kName = "ComposableVersionStatus";
  // The key whose value selects the alternative. It belongs to the union, so no alternative lists
  // it among its own fields.
  static constexpr std::string_view kKey = "status_type";
  VORLANE_RECORD_UNION(ComposableVersionStatus)

  static ComposableVersionStatus defaultStatus() { return DefaultComposableVersionStatus{}; }
  static ComposableVersionStatus deletedStatus() { return DeletedComposableVersionStatus{}; }
  // Taken by value and moved on, so a caller passing a temporary stage pays for no copy of a kept
  // text.
  static ComposableVersionStatus buildingStatus(BuildingStage stage) {
    return BuildingComposableVersionStatus{std::move(stage)};
  }
  static ComposableVersionStatus cancelled() { return CancelledComposableVersionStatus{}; }
  static ComposableVersionStatus failed(ComposableVersionFailed error, std::optional<std::string> message,
                                        std::optional<std::string> stackTrace) {
    // Filled by position in member order. Message and stack trace have the same type, so swapping
    // them, here or at a call, would compile unnoticed.
    return FailedComposableVersionStatus{std::move(error), std::move(message), std::move(stackTrace)};
  }
  static ComposableVersionStatus unknown() { return UnknownComposableVersionStatus{}; }
};

}  // namespace vorlane
