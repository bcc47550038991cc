// The render status and peek records, from their field lists and from the API's render records.

#include "app/data_models/common/value_record_impl.h"
#include "app/data_models/renders/render_peek.h"
#include "app/data_models/renders/render_status.h"
#include "gql/renders/building_render_status.h"
#include "gql/renders/cancelled_render_status.h"
#include "gql/renders/default_render_status.h"
#include "gql/renders/deleted_render_status.h"
#include "gql/renders/failed_render_status.h"
#include "gql/renders/packaging_render_status.h"
#include "gql/renders/preparing_render_status.h"
#include "gql/renders/queued_for_packaging_render_status.h"
#include "gql/renders/queued_for_preparation_render_status.h"
#include "gql/renders/queued_for_rendering_render_status.h"
#include "gql/renders/queued_for_stabilizing_render_status.h"
#include "gql/renders/queued_for_vod_packaging_render_status.h"
#include "gql/renders/queued_render_status.h"
#include "gql/renders/render_peek.h"
#include "gql/renders/rendering_render_status.h"
#include "gql/renders/stabilizing_render_status.h"
#include "gql/renders/vod_packaging_render_status.h"

namespace vorlane {

// Pairs each key of the record form with the member it fills. A member can be renamed freely, but
// changing a key text means that records written under the old key no longer match.
constexpr auto RenderingRenderStatus::fields() {
  return std::tuple{record::field("rendered_frames", &RenderingRenderStatus::renderedFrames),
                    record::field("total_frames", &RenderingRenderStatus::totalFrames)};
}

// The error entry is itself a union, carried as one text under "error" and not as a nested record.
constexpr auto FailedRenderStatus::fields() {
  return std::tuple{record::field("error", &FailedRenderStatus::error),
                    record::field("stack_trace", &FailedRenderStatus::stackTrace),
                    record::field("message", &FailedRenderStatus::message)};
}
// Has to follow the two fields() definitions above: their return types are deduced, so they can't
// be used before their bodies are seen.
VORLANE_DEFINE_RECORD_UNION(RenderStatus)

constexpr auto RenderPeek::fields() {
  using R = RenderPeek;
  // One entry for each member of RenderPeek, ten in all; a new member needs its own. Only the
  // thumbnail address is marked signedUrl(), and the mark must stay with that entry.
  return std::tuple{record::field("id", &R::id),
                    record::field("uid", &R::uid),
                    record::field("created_at", &R::createdAt),
                    record::field("updated_at", &R::updatedAt),
                    record::field("thumbnail_download_url", &R::thumbnailDownloadUrl).signedUrl(),
                    record::field("aspect_ratio_as_fraction", &R::aspectRatioAsFraction),
                    record::field("render_type_key", &R::renderTypeKey),
                    record::field("render_duration_seconds", &R::renderDurationSeconds),
                    record::field("status", &R::status),
                    record::field("owner_id", &R::ownerId)};
}
// Placed after fields() for the same reason as the union above.
VORLANE_DEFINE_VALUE_RECORD(RenderPeek)

RenderStatus RenderStatus::fromGql(const gql::GRenderPeek_status& status) {
  // Casting the address and not the reference makes a mismatch give null, so the chain simply
  // moves on to the next kind; a failed reference cast would throw std::bad_cast.
  if (dynamic_cast<const gql::GDefaultRenderStatus*>(&status)) return defaultStatus();
  if (dynamic_cast<const gql::GDeletedRenderStatus*>(&status)) return deleted();
  if (dynamic_cast<const gql::GQueuedRenderStatus*>(&status)) return queued();
  if (dynamic_cast<const gql::GQueuedForRenderingRenderStatus*>(&status)) return queuedForRendering();
  if (dynamic_cast<const gql::GQueuedForPackagingRenderStatus*>(&status)) return queuedForPackaging();
  if (dynamic_cast<const gql::GQueuedForPreparationRenderStatus*>(&status)) return queuedForPreparation();
  if (dynamic_cast<const gql::GQueuedForStabilizingRenderStatus*>(&status)) return queuedForStabilizing();
  if (dynamic_cast<const gql::GStabilizingRenderStatus*>(&status)) return stabilizing();
  if (dynamic_cast<const gql::GBuildingRenderStatus*>(&status)) return building();
  // The cast pointer is kept here because the frame counts exist only on the concrete class.
  if (const auto* r = dynamic_cast<const gql::GRenderingRenderStatus*>(&status))
    return rendering(r->rendered_frames(), r->total_frames());
  if (dynamic_cast<const gql::GPreparingRenderStatus*>(&status)) return preparing();
  if (dynamic_cast<const gql::GCancelledRenderStatus*>(&status)) return cancelled();
  if (dynamic_cast<const gql::GPackagingRenderStatus*>(&status)) return packaging();
  if (const auto* f = dynamic_cast<const gql::GFailedRenderStatus*>(&status)) {
    // The cause arrives as text and is mapped separately, so a cause that is not recognised
    // becomes an unknown error inside a status that is still failed. Trace and message are passed
    // on beside it.
    return failedStatus(RenderErrorType::renderErrorTypeFromString(f->error()), f->stack_trace(), f->message());
  }
  if (dynamic_cast<const gql::GQueuedForVODPackagingRenderStatus*>(&status)) return queuedForVodPackaging();
  if (dynamic_cast<const gql::GVODPackagingRenderStatus*>(&status)) return vodPackaging();
  // Reached only when every cast above gave null.
  return unknown();
}

// Either a complete peek comes back or none: an exception from parsing one of the times leaves the
// function before any result exists.
RenderPeek RenderPeek::fromGql(const gql::GRenderPeek& peek) {
  // Designated initialisers must follow the order in which RenderPeek declares its members, so
  // reordering the struct means reordering this list. A member left out here would compile and
  // keep its default value.
  return RenderPeek{.id = peek.id(),
                    .uid = peek.uid(),
                    .createdAt = DateTimeHelpers::parse(peek.created_at()),
                    .updatedAt = DateTimeHelpers::parse(peek.updated_at()),
                    .thumbnailDownloadUrl = peek.thumbnail_download_url(),
                    .aspectRatioAsFraction = peek.aspect_ratio_as_fraction(),
                    .renderTypeKey = peek.render_type_key(),
                    .renderDurationSeconds = peek.render_duration_seconds(),
                    .status = RenderStatus::fromGql(peek.status()),
                    .ownerId = peek.owner_id()};
}

}  // namespace vorlane
