/*
 * Puts a second signed-in account beside the seeded one and turns an account name or uid into the
 * uid that keys the state. The second record starts as a copy of the seeded creator, so that one
 * has to be filled in first; fields not overwritten stay equal in both.
 */
#include "tools/fake_cloud/accounts.h"

namespace vorlane::fake_cloud {

void seedSecondAccount(CloudState& state) {
  Json bo = state.creator;
  bo["id"] = 1002;
  bo["uid"] = "cr_bo_marsh";
  bo["name"] = "Bo Marsh";
  bo["email"] = "bo@example.com";
  bo["username"] = kSecondAccountName;
  bo["bio"] = "Marshes at dawn.";
  bo["member_workspaces"] = Json::array();
  bo["scene_count"] = 0;
  bo["asset_count"] = 0;
  bo["render_token_balance"] = Json{{"balance", 5}, {"token_balances", Json::array({{{"balance", 5}, {"token_type", "FreeCreditsTokenType"}}})}};
  state.otherCreators[kSecondAccountFirebaseUid] = bo;
  AuthUser user;
  user.localId = kSecondAccountFirebaseUid;
  user.anonymous = false;
  state.users[user.localId] = user;
}

const Json* creatorOfAccount(const CloudState& state, const std::string& firebaseUid) {
  if (firebaseUid == state.accountFirebaseUid) return &state.creator;
  const auto it = state.otherCreators.find(firebaseUid);
  return it == state.otherCreators.end() ? nullptr : &it->second;
}

std::string accountFirebaseUidOf(const CloudState& state, const std::string& nameOrUid) {
  if (nameOrUid.empty() || nameOrUid == state.creator.value("username", std::string())) return state.accountFirebaseUid;
  // Uids are tried before names. "bo" is no uid, so it falls through to the username search and
  // gives "fake-firebase-uid-bo".
  if (creatorOfAccount(state, nameOrUid)) return nameOrUid;
  for (const auto& [uid, creator] : state.otherCreators) {
    if (creator.value("username", std::string()) == nameOrUid) return uid;
  }
  return {};
}

}  // namespace vorlane::fake_cloud
