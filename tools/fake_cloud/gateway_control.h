#pragma once

// Control of the event gateway for tests and demos: how the next streams behave, faults on the
// open ones, the wire framing, and stored records changed with their deltas pushed.

#include <QString>

#include <optional>
#include <string>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/event_gateway.h"
#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

// Changes a stored account ("creator") or workspace as the service would: `changes` merged in
// (objects member by member), `updated_at` moved to now unless given; the account's list of its
// workspaces follows a workspace's change. The delta then goes to whoever listens: a creator's to
// its own streams, a workspace's to the streams of its members. Returns {"reached", "result_diff"};
// throws std::out_of_range for an unknown record, std::invalid_argument for an unknown kind, empty
// changes or a change of `id`.
Json updateRecord(CloudCore& core, EventGateway& gateway, const std::string& kind, qint64 id, const Json& changes);

// The behaviour names of "event-streams/next": "normal", "stall", "end", "reset",
// "heartbeat-then-reset"; nullopt for another name.
std::optional<StreamOpening> streamOpeningNamed(const std::string& name);

// The POST control calls (action without "/_control/v1/"); nullopt for another action:
//   event-streams/next {behaviour, count?}      the next `count` streams (default 1, -1: all)
//   event-streams/end                           a clean end of every open stream
//   event-streams/reset                         every open stream's connection reset
//   event-streams/reset-held                    the held "reset" streams reset: {"reset": count}
//   event-streams/raw {text | base64}           bytes as they stand on every open stream
//   event-streams/framing {line_end: "lf" | "crlf" | "cr", byte_writes?}
//   event-streams/heartbeat-interval {ms}       0: heartbeats only when asked
//   records/update {kind: "creator" | "workspace", id, changes}
std::optional<HttpResponse> gatewayControl(CloudCore& core, EventGateway& gateway, const QString& action,
                                           const Json& body);

}  // namespace vorlane::fake_cloud
