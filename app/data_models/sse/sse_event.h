#pragma once

// The event-stream envelope: a JSON object whose "type" chooses the kind, with its payload in
// "data" and the gateway's "id", "source", "specversion" (and "time" for the gateway's own two
// kinds). There is no unknown kind: an unrecognised "type" fails the read. The kinds here are
// those of the sign-in's verification stream.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/data_models/common/value_record.h"
#include "app/data_models/sse/rig_subscription.h"
#include "app/utils/tagged_union.h"

namespace vorlane {

struct RigConnectionEventData {
  std::string connectionToken;

  static constexpr std::string_view kName = "RigConnectionEventData";
  static constexpr auto fields() {
    return std::tuple{record::field("connection_token", &RigConnectionEventData::connectionToken)};
  }
  VORLANE_VALUE_RECORD(RigConnectionEventData)
};

struct LoginTokenUpdateData {
  std::string correlationId;
  std::string uid;  // the login token's uid
  bool verified = false;

  static constexpr std::string_view kName = "LoginTokenUpdateData";
  static constexpr auto fields() {
    return std::tuple{record::field("correlation_id", &LoginTokenUpdateData::correlationId),
                      record::field("uid", &LoginTokenUpdateData::uid),
                      record::field("verified", &LoginTokenUpdateData::verified)};
  }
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
  static constexpr auto fields() {
    return std::tuple{record::field("data", &RigConnectionCreate::data), record::field("id", &RigConnectionCreate::id),
                      record::field("source", &RigConnectionCreate::source),
                      record::field("specversion", &RigConnectionCreate::specversion),
                      record::field("time", &RigConnectionCreate::time)};
  }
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
  static constexpr auto fields() {
    return std::tuple{record::field("data", &SubscriptionSet::data), record::field("id", &SubscriptionSet::id),
                      record::field("source", &SubscriptionSet::source),
                      record::field("specversion", &SubscriptionSet::specversion),
                      record::field("time", &SubscriptionSet::time)};
  }
  VORLANE_VALUE_RECORD(SubscriptionSet)
};

struct LoginTokenUpdate {
  LoginTokenUpdateData data;
  std::string id;
  std::string source;
  std::string specversion;

  static constexpr std::string_view kName = "SSEEvent.loginTokenUpdate";
  static constexpr std::string_view kText = "login-token-update";
  static constexpr auto fields() {
    return std::tuple{record::field("data", &LoginTokenUpdate::data), record::field("id", &LoginTokenUpdate::id),
                      record::field("source", &LoginTokenUpdate::source),
                      record::field("specversion", &LoginTokenUpdate::specversion)};
  }
  VORLANE_VALUE_RECORD(LoginTokenUpdate)
};

}  // namespace sse_event

class SSEEvent : public TaggedUnion<sse_event::RigConnectionCreate, sse_event::SubscriptionSet, sse_event::LoginTokenUpdate> {
 public:
  using TaggedUnion::TaggedUnion;
  static constexpr bool kHashedRecord = true;

  // Kinds are tried in order; any other "type" (or none) fails with `Invalid union type "<v>"!`.
  static SSEEvent fromJson(const Json& json);
  // The variant's members in order, then "type".
  Json toJson() const;
  std::string toString() const;
  std::uint32_t hash() const;
  std::string_view type() const;
};

}  // namespace vorlane
