#include "tools/fake_cloud/accounts.h"

#include "tools/fake_cloud/account_directory.h"

namespace vorlane::fake_cloud {

std::string accountFirebaseUidOf(const CloudState& state, const std::string& nameOrUid) {
  if (nameOrUid.empty() || nameOrUid == state.creator.value("username", std::string())) return state.accountFirebaseUid;
  if (creatorOf(state, nameOrUid)) return nameOrUid;
  for (const auto& [uid, creator] : state.otherCreators) {
    if (creator.value("username", std::string()) == nameOrUid) return uid;
  }
  return {};
}

}  // namespace vorlane::fake_cloud
