#pragma once

// The event-stream envelope: a JSON object whose "type" chooses the kind, with its payload in
// "data" and the gateway's "id", "source", "specversion" (and "time" for the gateway's own two
// kinds). There is no unknown kind: an unrecognised "type" fails the read.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_models/common/value_record.h"
#include "app/data_models/sse/record_updates.h"
#include "app/data_models/sse/rig_subscription.h"
#include "app/utils/tagged_union.h"

namespace vorlane {

struct RigConnectionEventData {
  std::string connectionToken;

  static constexpr std::string_view kName = "RigConnectionEventData";
  VORLANE_VALUE_RECORD(RigConnectionEventData)
};

struct LoginTokenUpdateData {
  std::string correlationId;
  std::string uid;  // the login token's uid
  bool verified = false;

  static constexpr std::string_view kName = "LoginTokenUpdateData";
  VORLANE_VALUE_RECORD(LoginTokenUpdateData)
};

namespace sse_event {

struct RigConnectionCreate {
  RigConnectionEventData data;
  std::string id;
  std::string source;
  std::string specversion;
  std::string time;  // kept as received

  static constexpr std::string_view kName = "SSEEvent.rigConnectionCreate";
  static constexpr std::string_view kText = "rig.connection.create";
  VORLANE_VALUE_RECORD(RigConnectionCreate)
};

struct SubscriptionSet {
  std::vector<RigSubscription> data;
  std::string id;
  std::string source;
  std::string specversion;
  std::string time;

  static constexpr std::string_view kName = "SSEEvent.subscriptionSet";
  static constexpr std::string_view kText = "rig.subscriptions_set";
  VORLANE_VALUE_RECORD(SubscriptionSet)
};

struct LoginTokenUpdate {
  LoginTokenUpdateData data;
  std::string id;
  std::string source;
  std::string specversion;

  static constexpr std::string_view kName = "SSEEvent.loginTokenUpdate";
  static constexpr std::string_view kText = "login-token-update";
  VORLANE_VALUE_RECORD(LoginTokenUpdate)
};

// The service's record updates: a payload and the gateway's three members, no time.
#define VORLANE_SSE_RECORD_EVENT(Type, Payload, variantName, typeText) \
  struct Type {                                                        \
    ::vorlane::Payload data{};                                         \
    std::string id;                                                    \
    std::string source;                                                \
    std::string specversion;                                           \
                                                                       \
    static constexpr std::string_view kName = "SSEEvent." variantName; \
    static constexpr std::string_view kText = typeText;                \
    VORLANE_VALUE_RECORD(Type)                                         \
  };

VORLANE_SSE_RECORD_EVENT(RenderTokenBalanceUpdate, RenderTokenBalanceUpdate, "renderTokenBalanceUpdate",
                         "render-token-balance-update")
VORLANE_SSE_RECORD_EVENT(CreatorDeltaUpdate, CreatorDeltaUpdate, "creatorDeltaUpdate", "creator-delta-update")
VORLANE_SSE_RECORD_EVENT(ComposableFullUpdate, ComposableFullUpdate, "composableFullUpdate", "composable-full-update")
VORLANE_SSE_RECORD_EVENT(ComposableDeltaUpdate, ComposableDeltaUpdate, "composableDeltaUpdate",
                         "composable-delta-update")
VORLANE_SSE_RECORD_EVENT(ComposableVersionFullUpdate, ComposableVersionFullUpdate, "composableVersionFullUpdate",
                         "composable-version-full-update")
VORLANE_SSE_RECORD_EVENT(ComposableVersionDeltaUpdate, ComposableVersionDeltaUpdate, "composableVersionDeltaUpdate",
                         "composable-version-delta-update")
VORLANE_SSE_RECORD_EVENT(TakeFullUpdate, TakeFullUpdate, "takeFullUpdate", "take-full-update")
VORLANE_SSE_RECORD_EVENT(TakeDeltaUpdate, TakeDeltaUpdate, "takeDeltaUpdate", "take-delta-update")
VORLANE_SSE_RECORD_EVENT(RenderFullUpdate, RenderFullUpdate, "renderFullUpdate", "render-full-update")
VORLANE_SSE_RECORD_EVENT(RenderDeltaUpdate, RenderDeltaUpdate, "renderDeltaUpdate", "render-delta-update")
VORLANE_SSE_RECORD_EVENT(JobsFullUpdate, JobsFullUpdate, "jobsFullUpdate", "jobs-full-update")
VORLANE_SSE_RECORD_EVENT(WorkspaceFullUpdate, WorkspaceFullUpdate, "workspaceFullUpdate", "workspace-full-update")
VORLANE_SSE_RECORD_EVENT(WorkspaceDeltaUpdate, WorkspaceDeltaUpdate, "workspaceDeltaUpdate", "workspace-delta-update")

#undef VORLANE_SSE_RECORD_EVENT

}  // namespace sse_event

class SSEEvent
    : public TaggedUnion<sse_event::RigConnectionCreate, sse_event::SubscriptionSet, sse_event::LoginTokenUpdate,
                         sse_event::RenderTokenBalanceUpdate, sse_event::CreatorDeltaUpdate,
                         sse_event::ComposableFullUpdate, sse_event::ComposableDeltaUpdate,
                         sse_event::ComposableVersionFullUpdate, sse_event::ComposableVersionDeltaUpdate,
                         sse_event::TakeFullUpdate, sse_event::TakeDeltaUpdate, sse_event::RenderFullUpdate,
                         sse_event::RenderDeltaUpdate, sse_event::JobsFullUpdate, sse_event::WorkspaceFullUpdate,
                         sse_event::WorkspaceDeltaUpdate> {
 public:
  using TaggedUnion::TaggedUnion;
  static constexpr bool kHashedRecord = true;

  // Kinds are tried in order; any other "type" (or none) fails with `Invalid union type "<v>"!`.
  // Dispatch with `match` (a handler per kind) or `matchOr` (some kinds and a fallback).
  static SSEEvent fromJson(const Json& json);
  // The variant's members in order, then "type".
  Json toJson() const;
  std::string toString() const;
  std::uint32_t hash() const;
  std::string_view type() const;
};

}  // namespace vorlane
