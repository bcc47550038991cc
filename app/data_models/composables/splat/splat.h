/*
 * Models a splat as a uid, a status union and an optional list of downloadable artifacts. The
 * artifact kind is a union of structs without members, so it works like an enumeration whose
 * values carry their own text. Static factories build the alternatives; SplatStatus::fromGql()
 * chooses among them from an API object, and Splat::of() pairs a status with a uid. Only the
 * default and failed states hold data.
 */
#pragma once

// The service's Gaussian splat of a version: where its work stands and the files it published.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/utils/instant.h"

namespace vorlane {

namespace gql {
// The name alone is enough for the pointer parameter of fromGql() and keeps the API headers out of
// this one.
class RecordData;
}

// kText has Splat twice, unlike the struct's name. The tags are independent spellings, so one
// cannot be derived from the other.
struct GaussianSplatArtifactType {
  static constexpr std::string_view kName = "gaussianSplatArtifact", kText = "GaussianSplatSplatArtifactType";
};
struct ShadowPlaneAssetArtifactType {
  static constexpr std::string_view kName = "shadowPlaneAsset", kText = "ShadowPlaneSplatArtifactType";
};
struct TrainingDataZstArtifactType {
  static constexpr std::string_view kName = "trainingDataZst", kText = "TrainingDataZstSplatArtifactType";
};
// The service names it "Result", not "Data".
struct CheckpointDataZstArtifactType {
  static constexpr std::string_view kName = "checkpointDataZst", kText = "CheckpointResultZstSplatArtifactType";
};
struct UnknownSplatArtifactType {
  static constexpr std::string_view kName = "unknown", kText = "UnknownSplatArtifactType";
};

// The union's own key is type_key; artifact_type is the key of the SplatArtifact member that holds
// it.
class SplatArtifactType
    : public record::RecordUnion<SplatArtifactType, GaussianSplatArtifactType, ShadowPlaneAssetArtifactType,
                                 TrainingDataZstArtifactType, CheckpointDataZstArtifactType, UnknownSplatArtifactType> {
 public:
  static constexpr std::string_view kName = "SplatArtifactType";
  static constexpr std::string_view kKey = "type_key";
  VORLANE_RECORD_UNION(SplatArtifactType)

  static SplatArtifactType gaussianSplatArtifact() { return GaussianSplatArtifactType{}; }
  static SplatArtifactType shadowPlaneAsset() { return ShadowPlaneAssetArtifactType{}; }
  static SplatArtifactType trainingDataZst() { return TrainingDataZstArtifactType{}; }
  static SplatArtifactType checkpointDataZst() { return CheckpointDataZstArtifactType{}; }
  static SplatArtifactType unknown() { return UnknownSplatArtifactType{}; }
};

// The URL and its expiry are separate members, so code that refreshes one has to refresh the
// other.
struct SplatArtifact {
  SplatArtifactType artifactType;
  std::string downloadUrl;
  std::string checksum;
  Instant createdAt{};
  Instant downloadExpire{};

  static constexpr std::string_view kName = "SplatArtifact";
  VORLANE_VALUE_RECORD(SplatArtifact)
};

struct SplatCamera {
  // Plain vectors: the type fixes no length, so neither three coordinates nor four rotation
  // components are guaranteed.
  std::vector<double> position;
  std::vector<double> rotation;

  static constexpr std::string_view kName = "SplatCamera";
  VORLANE_VALUE_RECORD(SplatCamera)
};

struct SplatSceneExtras {
  SplatCamera cameraStart;

  static constexpr std::string_view kName = "SplatSceneExtras";
  VORLANE_VALUE_RECORD(SplatSceneExtras)
};

// fromGql() fills this one with the camera the scene starts from.
struct DefaultSplatStatus {
  static constexpr std::string_view kName = "defaultStatus", kText = "DefaultSplatStatus";
  SplatSceneExtras sceneExtras;
  VORLANE_RECORD_FIELDS
};
struct QueuedSplatStatus {
  static constexpr std::string_view kName = "queuedStatus", kText = "QueuedSplatStatus";
};
struct RenderingSplatStatus {
  static constexpr std::string_view kName = "renderingStatus", kText = "RenderingSplatStatus";
};
// One state, three spellings: kName stops at Data, kText adds Preparation, and fromGql() tests for
// GQueuedForTrainingDataPreparationSplatStatus.
struct QueuedForTrainingDataSplatStatus {
  static constexpr std::string_view kName = "queuedForTrainingData",
                                    kText = "QueuedForTrainingDataPreparationSplatStatus";
};
struct PreparingTrainingDataSplatStatus {
  static constexpr std::string_view kName = "preparingTrainingData", kText = "PreparingTrainingDataSplatStatus";
};
struct QueuedForSplatGenerationSplatStatus {
  static constexpr std::string_view kName = "queuedForSplatGeneration", kText = "QueuedForSplatGenerationSplatStatus";
};
struct GeneratingSplatStatus {
  static constexpr std::string_view kName = "generatingSplat", kText = "GeneratingSplatStatus";
};
struct FailedSplatStatus {
  static constexpr std::string_view kName = "failedStatus", kText = "FailedSplatStatus";
  // The service's error kind, kept as received.
  std::string error;
  // message and stackTrace are optional independently of each other, so a failure can consist of
  // its error kind alone.
  std::optional<std::string> message;
  std::optional<std::string> stackTrace;
  VORLANE_RECORD_FIELDS
};
// In fromGql() it also takes the reprocess-queued and cancelled states, which have no alternative
// of their own; their names survive as its text.
struct UnknownSplatStatus {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

class SplatStatus : public record::RecordUnion<SplatStatus, DefaultSplatStatus, QueuedSplatStatus, RenderingSplatStatus,
                                               QueuedForTrainingDataSplatStatus, PreparingTrainingDataSplatStatus,
                                               QueuedForSplatGenerationSplatStatus, GeneratingSplatStatus,
                                               FailedSplatStatus, UnknownSplatStatus> {
 public:
  static constexpr std::string_view kName = "SplatStatus";
  static constexpr std::string_view kKey = "status_type";
  VORLANE_RECORD_UNION(SplatStatus)

  static SplatStatus defaultStatus(SplatSceneExtras sceneExtras) { return DefaultSplatStatus{std::move(sceneExtras)}; }
  static SplatStatus queuedStatus() { return QueuedSplatStatus{}; }
  static SplatStatus renderingStatus() { return RenderingSplatStatus{}; }
  static SplatStatus queuedForTrainingData() { return QueuedForTrainingDataSplatStatus{}; }
  static SplatStatus preparingTrainingData() { return PreparingTrainingDataSplatStatus{}; }
  static SplatStatus queuedForSplatGeneration() { return QueuedForSplatGenerationSplatStatus{}; }
  static SplatStatus generatingSplat() { return GeneratingSplatStatus{}; }
  static SplatStatus failedStatus(std::string error, std::optional<std::string> message,
                                  std::optional<std::string> stackTrace) {
    // The braces follow member order. message and stackTrace share a type, so the compiler would
    // not notice a swap.
    return FailedSplatStatus{std::move(error), std::move(message), std::move(stackTrace)};
  }
  static SplatStatus unknown() { return UnknownSplatStatus{}; }

  // The status of an API splat record of any family (the splat fragment's, the generate and
  // regenerate results', a status fragment's own), by its type; null gives unknown. Never fails.
  static SplatStatus fromGql(const gql::RecordData* status);
  // Takes an object whose static type need not derive from RecordData: the cast looks for that
  // base at run time and gives null, hence unknown, if there is none. The constraint keeps
  // pointers out; without it, a pointer to a derived record would match S more closely than the
  // overload above and be captured here. Code that instantiates this needs the full definition of
  // RecordData, since dynamic_cast requires a complete target class.
  template <class S>
  requires std::is_polymorphic_v<S>
  static SplatStatus fromGql(const S& status) { return fromGql(dynamic_cast<const gql::RecordData*>(&status)); }
};

struct Splat {
  std::string uid;
  SplatStatus status;
  // Absent differs from empty: a freshly requested splat has no artifact list yet.
  std::optional<std::vector<SplatArtifact>> artifacts;

  static constexpr std::string_view kName = "Splat";
  VORLANE_VALUE_RECORD(Splat)

  // What the generate and regenerate operations answer: no artifacts yet.
  static Splat of(std::string uid, SplatStatus status) {
    // Filled by position, so a member inserted into Splat changes which value lands where.
    return Splat{std::move(uid), std::move(status), std::nullopt};
  }
};

}  // namespace vorlane
