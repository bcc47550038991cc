#pragma once

#include <string>
#include <vector>

#include "tools/fake_cloud/cloud_state.h"

namespace vorlane::fake_cloud {

// The record-update kinds the gateway pushes, in the order the service lists them.
const std::vector<std::string>& recordEventTypes();

// A payload of kind `type` as the service sends it, built from the seeded records of `state`
// (the account, its first workspace, scene, version, take and render).
// Null for a kind that is not a record update.
Json sampleEventPayload(const CloudState& state, const std::string& type);

// The envelope the gateway wraps a payload in; the gateway's own kinds carry "time" too.
Json eventEnvelope(const std::string& type, const Json& data, const std::string& id, const std::string& time);

}  // namespace vorlane::fake_cloud
