// The take status and peek records, from their field lists and from the API's take records.

#include "app/data_models/common/value_record_impl.h"
#include "app/data_models/takes/take_peek.h"
#include "app/data_models/takes/take_status.h"
#include "app/utils/logging.h"
#include "gql/runtime/record.h"
#include "gql/takes/default_take_status.h"
#include "gql/takes/deleted_take_status.h"
#include "gql/takes/failed_take_status.h"
#include "gql/takes/pending_delete_take_status.h"
#include "gql/takes/processing_take_status.h"
#include "gql/takes/queued_for_processing_take_status.h"
#include "gql/takes/take_peek.h"

namespace vorlane {

// The return type is deduced, so this must be defined before any code that calls it; keep it above
// the union's definition. The keys are the JSON names and can differ from the members': stackTrace
// goes under "stack_trace".
constexpr auto FailedTakeStatus::fields() {
  return std::tuple{record::field("error", &FailedTakeStatus::error),
                    record::field("stack_trace", &FailedTakeStatus::stackTrace),
                    record::field("message", &FailedTakeStatus::message)};
}
VORLANE_DEFINE_RECORD_UNION(TakeStatus)

constexpr auto TakePeek::fields() {
  using R = TakePeek;
  // The entries follow the struct's member order. A new member needs an entry here and also a line
  // in fromGql, which fills the struct without using this list.
  return std::tuple{record::field("id", &R::id),
                    record::field("uid", &R::uid),
                    record::field("sequence_number", &R::sequenceNumber),
                    record::field("created_at", &R::createdAt),
                    record::field("updated_at", &R::updatedAt),
                    record::field("nested_updated_at", &R::nestedUpdatedAt),
                    record::field("thumbnail_download_url", &R::thumbnailDownloadUrl).signedUrl(),
                    record::field("aspect_ratio_as_fraction", &R::aspectRatioAsFraction),
                    record::field("take_type_key", &R::takeTypeKey),
                    record::field("take_duration_seconds", &R::takeDurationSeconds),
                    record::field("status", &R::status)};
}
VORLANE_DEFINE_VALUE_RECORD(TakePeek)

TakeStatus TakeStatus::fromGql(const gql::GTakePeek_status& status) {
  // The kind is the record's dynamic type, so the classes are tried one after another. Casting a
  // pointer gives null on a mismatch where casting a reference would throw, and control then falls
  // to the next test.
  if (dynamic_cast<const gql::GDefaultTakeStatus*>(&status)) return defaultStatus();
  if (dynamic_cast<const gql::GDeletedTakeStatus*>(&status)) return deleted();
  // This cast keeps its pointer because the failed record's fields are read. Its error comes as
  // text: "StaleTakeError" becomes the stale case.
  if (const auto* failed = dynamic_cast<const gql::GFailedTakeStatus*>(&status)) {
    return failedStatus(TakeErrorType::takeErrorTypeFromString(failed->error()), failed->stack_trace(),
                        failed->message());
  }
  if (dynamic_cast<const gql::GProcessingTakeStatus*>(&status)) return processingStatus();
  if (dynamic_cast<const gql::GQueuedForProcessingTakeStatus*>(&status)) return queuedForProcessing();
  if (dynamic_cast<const gql::GPendingDeleteTakeStatus*>(&status)) return pendingDelete();
  // Casts across to RecordData just to print the whole record in the log. A status that is not one
  // gives null, and its type name is logged instead.
  const auto* data = dynamic_cast<const gql::RecordData*>(&status);
  Logger::get("take_status").severe("Unknown take status: " + (data ? data->toString() : status.G__typename()));
  return unknown();
}

// Designated initialisers must follow the order in which TakePeek declares its members. The three
// times come as text and are parsed on the way in, so a malformed one throws before a peek is
// returned. An unrecognised status does not fail the call; it is stored as unknown.
TakePeek TakePeek::fromGql(const gql::GTakePeek& peek) {
  return TakePeek{.id = peek.id(),
                  .uid = peek.uid(),
                  .sequenceNumber = peek.sequence_number(),
                  .createdAt = DateTimeHelpers::parse(peek.created_at()),
                  .updatedAt = DateTimeHelpers::parse(peek.updated_at()),
                  .nestedUpdatedAt = DateTimeHelpers::parse(peek.nested_updated_at()),
                  .thumbnailDownloadUrl = peek.thumbnail_download_url(),
                  .aspectRatioAsFraction = peek.aspect_ratio_as_fraction(),
                  .takeTypeKey = peek.take_type_key(),
                  .takeDurationSeconds = peek.take_duration_seconds(),
                  .status = TakeStatus::fromGql(peek.status())};
}

}  // namespace vorlane
