/*
 * Keeps pairs of callbacks under rising ids and calls them in id order, the order in which they
 * were added.
 */
#include "app/state/auth/sign_in_followers.h"

#include <utility>

namespace vorlane {

int SignInFollowers::add(Follower follower) {
  followers_[next_] = std::move(follower);
  return next_++;
}

void SignInFollowers::remove(int id) { followers_.erase(id); }

void SignInFollowers::signedIn() {
  // A copy: a follower may leave while it is told.
  const auto followers = followers_;
  // Both callbacks must be set, as calling an empty std::function throws. A follower removed
  // during the round is still called from the copy.
  for (const auto& [id, f] : followers) f.signedIn();
}

void SignInFollowers::signedOut() {
  const auto followers = followers_;
  for (const auto& [id, f] : followers) f.signedOut();
}

const state::Provider<std::shared_ptr<SignInFollowers>> signInFollowersProvider(
    "signInFollowersProvider", [](state::Ref&) { return std::make_shared<SignInFollowers>(); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
