/*
 * Holds a take's processing state as a union in which the failed state alone carries data: an
 * error kind with an optional stack trace and message. A status comes either from JSON, where
 * "status_type" picks the case, or from an API record through fromGql, which picks it by the
 * record's class and hands the error text to TakeErrorType. Both ways end in the same type, so
 * code that uses a status need not know its source.
 */
#pragma once

// Where a take stands in the service's processing, chosen by "status_type".

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"

namespace vorlane {

namespace gql {
class GTakePeek_status;
}

struct TakeErrorTypeTimeout {
  static constexpr std::string_view kName = "timeout", kText = "TimeoutTakeError";
};
struct TakeErrorTypeStale {
  static constexpr std::string_view kName = "stale", kText = "StaleTakeError";
};
struct TakeErrorTypeProcessingFailed {
  static constexpr std::string_view kName = "processingFailed", kText = "ProcessingFailedTakeError";
};
struct TakeErrorTypeProcessingUploadFailed {
  static constexpr std::string_view kName = "processingUploadFailed", kText = "ProcessingUploadFailedTakeError";
};
// The type's name ends in TakeError, but the case is called "renderCreation", as its factory is;
// "RenderCreationTakeError" is the wire text.
struct TakeErrorTypeRenderCreationTakeError {
  static constexpr std::string_view kName = "renderCreation", kText = "RenderCreationTakeError";
};
struct TakeErrorTypeUnknown {
  static constexpr std::string_view kName = "unknown", kText = "UnknownTakeError";
};

// Why a failed take failed, carried as one text.
class TakeErrorType : public record::TextUnion<TakeErrorType, TakeErrorTypeTimeout, TakeErrorTypeStale,
                                               TakeErrorTypeProcessingFailed, TakeErrorTypeProcessingUploadFailed,
                                               TakeErrorTypeRenderCreationTakeError, TakeErrorTypeUnknown> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "TakeErrorType";

  static TakeErrorType timeout() { return TakeErrorTypeTimeout{}; }
  static TakeErrorType stale() { return TakeErrorTypeStale{}; }
  static TakeErrorType processingFailed() { return TakeErrorTypeProcessingFailed{}; }
  static TakeErrorType processingUploadFailed() { return TakeErrorTypeProcessingUploadFailed{}; }
  static TakeErrorType renderCreation() { return TakeErrorTypeRenderCreationTakeError{}; }
  static TakeErrorType unknown() { return TakeErrorTypeUnknown{}; }

  // Forwards to the shared text conversion, so an error kind from an API record is matched by the
  // same rules as one read from JSON.
  static TakeErrorType takeErrorTypeFromString(std::string_view text) { return fromJsonString(text); }
  static std::string_view takeErrorTypeToString(const TakeErrorType& t) { return t.toJsonString(); }
};

struct DefaultTakeStatus {
  static constexpr std::string_view kName = "defaultStatus", kText = "DefaultTakeStatus";
};
struct DeletedTakeStatus {
  static constexpr std::string_view kName = "deleted", kText = "DeletedTakeStatus";
};
struct ProcessingTakeStatus {
  static constexpr std::string_view kName = "processingStatus", kText = "ProcessingTakeStatus";
};
struct QueuedForProcessingTakeStatus {
  static constexpr std::string_view kName = "queuedForProcessing", kText = "QueuedForProcessingTakeStatus";
};
struct PendingDeleteTakeStatus {
  static constexpr std::string_view kName = "pendingDelete", kText = "PendingDeleteTakeStatus";
};
// The member order matters: failedStatus fills this struct by position, and stackTrace and message
// have the same type, so swapping them would still compile and put each text in the other's place.
struct FailedTakeStatus {
  static constexpr std::string_view kName = "failedStatus", kText = "FailedTakeStatus";
  TakeErrorType error{};
  std::optional<std::string> stackTrace{};
  std::optional<std::string> message{};

  VORLANE_RECORD_FIELDS
};
// Stands for a status that has no case here. fromGql returns it instead of failing, so one
// unfamiliar status does not keep a whole TakePeek from being built.
struct UnknownTakeStatus {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

class TakeStatus : public record::RecordUnion<TakeStatus, DefaultTakeStatus, DeletedTakeStatus, ProcessingTakeStatus,
                                              QueuedForProcessingTakeStatus, PendingDeleteTakeStatus, FailedTakeStatus,
                                              UnknownTakeStatus> {
 public:
  static constexpr std::string_view kName = "TakeStatus";
  static constexpr std::string_view kKey = "status_type";
  VORLANE_RECORD_UNION(TakeStatus)

  static TakeStatus defaultStatus() { return DefaultTakeStatus{}; }
  static TakeStatus deleted() { return DeletedTakeStatus{}; }
  static TakeStatus processingStatus() { return ProcessingTakeStatus{}; }
  static TakeStatus queuedForProcessing() { return QueuedForProcessingTakeStatus{}; }
  static TakeStatus pendingDelete() { return PendingDeleteTakeStatus{}; }
  static TakeStatus failedStatus(TakeErrorType error, std::optional<std::string> stackTrace,
                                 std::optional<std::string> message) {
    // Both texts were taken by value, so they are moved on into the record without a second copy.
    return FailedTakeStatus{error, std::move(stackTrace), std::move(message)};
  }
  static TakeStatus unknown() { return UnknownTakeStatus{}; }

  // By the status kind the API record is; an unknown kind is logged and gives unknown.
  static TakeStatus fromGql(const gql::GTakePeek_status& status);
};

}  // namespace vorlane
