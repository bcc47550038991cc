/*
 * Describes a workspace's state as one of three markers without fields, told apart by the text
 * under one key. The factories build the union from a marker through an implicit conversion.
 * private_() ends in an underscore because private is a C++ keyword, while its kName can still be
 * the bare word.
 */
#pragma once

// Whether a workspace is in use, chosen by "status_type".

#include <string_view>

#include "app/data_models/common/record_union.h"

namespace vorlane {

struct WorkspaceStatusPrivate {
  static constexpr std::string_view kName = "private", kText = "PrivateWorkspaceStatus";
};
struct WorkspaceStatusDeleted {
  static constexpr std::string_view kName = "deleted", kText = "DeletedWorkspaceStatus";
};
struct WorkspaceStatusUnknown {
  static constexpr std::string_view kName = "unknown", kText = "UnknownWorkspaceStatus";
};

class WorkspaceStatus : public record::RecordUnion<WorkspaceStatus, WorkspaceStatusPrivate, WorkspaceStatusDeleted,
                                                   WorkspaceStatusUnknown> {
 public:
  static constexpr std::string_view kName = "WorkspaceStatus";
  static constexpr std::string_view kKey = "status_type";
  VORLANE_RECORD_UNION(WorkspaceStatus)

  static WorkspaceStatus private_() { return WorkspaceStatusPrivate{}; }
  static WorkspaceStatus deleted() { return WorkspaceStatusDeleted{}; }
  static WorkspaceStatus unknown() { return WorkspaceStatusUnknown{}; }
};

}  // namespace vorlane
