#pragma once

// The accounts beside the seeded one (data/accounts.json): who signs in as whom, and which
// workspaces each belongs to.

#include <QString>

#include <string>

#include "tools/fake_cloud/cloud_state.h"

namespace vorlane::fake_cloud {

// Reads data/accounts.json of `dir` (absent: no further accounts) into the state, after the seed;
// each account lists the workspaces it owns or is a member of.
bool loadOtherAccounts(CloudState& state, const QString& dir, QString* error);

// The account record of a signed-in user of the sign-in service, or null (anonymous users and
// strangers have none).
const Json* creatorOf(const CloudState& state, const std::string& localId);

}  // namespace vorlane::fake_cloud
