#pragma once

// Those who follow the sign-in's users: the sign-in holder tells them of each user signed in or
// out as it comes, after publishing it. A follower registers itself, so the sign-in names none of
// them, and registering builds no sign-in holder (its restore starts with the keyring, once the
// first frame is out).

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/state/container.h"

namespace vorlane {

class SignInFollowers {
 public:
  struct Follower {
    std::function<void()> signedIn;
    std::function<void()> signedOut;
  };
  // Returns the id that remove() takes.
  int add(Follower follower);
  void remove(int id);

  void signedIn();
  void signedOut();

 private:
  std::map<int, Follower> followers_;
  int next_ = 0;
};

extern const state::Provider<std::shared_ptr<SignInFollowers>> signInFollowersProvider;

}  // namespace vorlane
