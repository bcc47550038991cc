#pragma once

// The accounts a QR sign-in can end in: the seeded one ("ada") and a second one ("bo") made from
// it with ids, names and e-mail of its own, so that tests can sign one out and the other in.

#include <string>

#include "tools/fake_cloud/cloud_state.h"

namespace vorlane::fake_cloud {

inline constexpr const char* kSecondAccountName = "bo";
inline constexpr const char* kSecondAccountFirebaseUid = "fake-firebase-uid-bo";

// Adds the second account beside the seeded one.
void seedSecondAccount(CloudState& state);
// The account's full record by the sign-in service's uid; null for anybody else (anonymous users).
const Json* creatorOfAccount(const CloudState& state, const std::string& firebaseUid);
// The sign-in uid an approval names: an account name ("ada", "bo") or a sign-in uid; empty: the
// seeded account. Empty when it names nobody known.
std::string accountFirebaseUidOf(const CloudState& state, const std::string& nameOrUid);

}  // namespace vorlane::fake_cloud
