#pragma once

// Who a QR sign-in ends in: the approval of a login token names the account, by name ("ada",
// "bo") or by sign-in uid; without a name it is the seeded account.

#include <string>

#include "tools/fake_cloud/cloud_state.h"

namespace vorlane::fake_cloud {

inline constexpr const char* kSecondAccountName = "bo";
inline constexpr const char* kSecondAccountFirebaseUid = "fake-firebase-uid-bo";

// The sign-in uid an approval names; empty when it names nobody known.
std::string accountFirebaseUidOf(const CloudState& state, const std::string& nameOrUid);

}  // namespace vorlane::fake_cloud
