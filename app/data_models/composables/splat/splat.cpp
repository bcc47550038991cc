// The splat records, from their field lists.

#include "app/data_models/composables/splat/splat.h"
#include "app/data_models/common/value_record_impl.h"
#include "gql/composables/cancelled_splat_status.h"
#include "gql/composables/default_splat_status.h"
#include "gql/composables/failed_splat_status.h"
#include "gql/composables/generating_splat_status.h"
#include "gql/composables/preparing_training_data_splat_status.h"
#include "gql/composables/queued_for_splat_generation_splat_status.h"
#include "gql/composables/queued_for_training_data_preparation_splat_status.h"
#include "gql/composables/queued_splat_status.h"
#include "gql/composables/rendering_splat_status.h"
#include "gql/composables/reprocess_queued_splat_status.h"
#include "gql/composables/splat.h"

namespace vorlane {

// Binds the splat records to their keys and turns an API status object into a SplatStatus. Field
// lists stand above the macro that defines their record or union, since a deduced return type is
// unknown until the body is seen. fromGql() tries the API's status types one after another with
// dynamic_cast and returns at the first match. A status without an alternative of its own ends as
// unknown, with its type name attached where there is one to keep.
VORLANE_DEFINE_RECORD_UNION(SplatArtifactType)

constexpr auto SplatArtifact::fields() {
  return std::tuple{record::field("artifact_type", &SplatArtifact::artifactType),
                    record::field("download_url", &SplatArtifact::downloadUrl).signedUrl(),
                    record::field("checksum", &SplatArtifact::checksum),
                    record::field("created_at", &SplatArtifact::createdAt),
                    record::field("download_expire", &SplatArtifact::downloadExpire)};
}
VORLANE_DEFINE_VALUE_RECORD(SplatArtifact)

constexpr auto SplatCamera::fields() {
  return std::tuple{record::field("position", &SplatCamera::position),
                    record::field("rotation", &SplatCamera::rotation)};
}
VORLANE_DEFINE_VALUE_RECORD(SplatCamera)

constexpr auto SplatSceneExtras::fields() {
  return std::tuple{record::field("camera_start", &SplatSceneExtras::cameraStart)};
}
VORLANE_DEFINE_VALUE_RECORD(SplatSceneExtras)

constexpr auto DefaultSplatStatus::fields() {
  // Besides this one only the failed status needs a list; the remaining alternatives have no
  // members to bind.
  return std::tuple{record::field("scene_extras", &DefaultSplatStatus::sceneExtras)};
}

constexpr auto FailedSplatStatus::fields() {
  return std::tuple{record::field("error", &FailedSplatStatus::error),
                    record::field("message", &FailedSplatStatus::message),
                    record::field("stack_trace", &FailedSplatStatus::stackTrace)};
}
VORLANE_DEFINE_RECORD_UNION(SplatStatus)

constexpr auto Splat::fields() {
  return std::tuple{record::field("uid", &Splat::uid), record::field("status", &Splat::status),
                    record::field("artifacts", &Splat::artifacts)};
}
VORLANE_DEFINE_VALUE_RECORD(Splat)

SplatStatus SplatStatus::fromGql(const gql::RecordData* status) {
  // A shortcut: dynamic_cast of a null pointer yields null, so the chain below would also end in
  // unknown.
  if (!status) return unknown();
  if (const auto* s = dynamic_cast<const gql::GDefaultSplatStatus*>(status)) {
    const auto& camera = s->scene_extras().camera_start();
    // Position and rotation have the same type, so swapping them would still compile; the order
    // has to follow SplatCamera's members.
    return defaultStatus(SplatSceneExtras{SplatCamera{camera.position().toVector(), camera.rotation().toVector()}});
  }
  // From here to the generating state there is no data to copy, so the cast serves only as a type
  // test.
  if (dynamic_cast<const gql::GQueuedSplatStatus*>(status)) return queuedStatus();
  if (dynamic_cast<const gql::GRenderingSplatStatus*>(status)) return renderingStatus();
  if (dynamic_cast<const gql::GQueuedForTrainingDataPreparationSplatStatus*>(status)) return queuedForTrainingData();
  if (dynamic_cast<const gql::GPreparingTrainingDataSplatStatus*>(status)) return preparingTrainingData();
  if (dynamic_cast<const gql::GQueuedForSplatGenerationSplatStatus*>(status)) return queuedForSplatGeneration();
  if (dynamic_cast<const gql::GGeneratingSplatStatus*>(status)) return generatingSplat();
  if (const auto* s = dynamic_cast<const gql::GFailedSplatStatus*>(status)) {
    // Of the error only its name() is passed on; message and stack trace follow in the order of
    // failedStatus()'s parameters.
    return failedStatus(s->error().name(), s->message(), s->stack_trace());
  }
  // States without a variant keep their type name, as the JSON reader keeps their code.
  if (dynamic_cast<const gql::GReprocessQueuedSplatStatus*>(status))
    return unknown().withText("ReprocessQueuedSplatStatus");
  if (dynamic_cast<const gql::GCancelledSplatStatus*>(status)) return unknown().withText("CancelledSplatStatus");
  // A state newer than the documents reads as the union's fallback, named by the service.
  if (const auto* s = dynamic_cast<const gql::GSplat_status*>(status)) {
    // Has to stay below the specific tests: placed higher, it could turn a known state into
    // unknown if that object also passes this cast. A type name such as "PausedSplatStatus" gives
    // unknown with that text, while an empty name or "SplatStatus" itself identifies no particular
    // state and falls through to plain unknown.
    const std::string& type = s->G__typename();
    if (!type.empty() && type != "SplatStatus") return unknown().withText(type);
  }
  return unknown();
}

}  // namespace vorlane
