#pragma once

// What the live receivers missed while the event stream was down: each "connected" after the
// first of one sign-in makes every registered receiver fetch its record again. The age rules of
// the receivers still decide what applies. The account and the selected workspace come
// registered; holders of other records add theirs.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/platform/identity_service.h"
#include "app/state/container.h"

namespace vorlane {

class SseResyncRegistry {
 public:
  using Refetch = std::function<void(state::Container&)>;

  // Returns the id that remove() takes.
  int add(std::string name, Refetch refetch);
  void remove(int id);

  // A stream of `signIn` was confirmed: the first of a sign-in is its start, each later one
  // follows a gap and refetches. Returns whether it refetched.
  bool connected(const IdentityUserPtr& signIn, state::Container& container);

 private:
  std::map<int, std::pair<std::string, Refetch>> receivers_;
  int next_ = 0;
  std::weak_ptr<IdentityUser> signIn_;
};

// Made by the account's event stream (sse/sse_resync_receivers.cpp), with its first receivers.
extern const state::Provider<std::shared_ptr<SseResyncRegistry>> sseResyncRegistryProvider;

}  // namespace vorlane
