/*
 * Keeps receivers by id and calls them when the same sign-in connects again. The sign-in is
 * remembered only weakly, so the registry does not prolong its life.
 */
#include "app/state/common/sse_resync.h"

#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace sse_resync {
namespace {
Logger& log() { return Logger::get("sse_resync"); }
}  // namespace
}  // namespace sse_resync

int SseResyncRegistry::add(std::string name, Refetch refetch) {
  receivers_[next_] = {std::move(name), std::move(refetch)};
  return next_++;
}

void SseResyncRegistry::remove(int id) { receivers_.erase(id); }

bool SseResyncRegistry::connected(const IdentityUserPtr& signIn, state::Container& container) {
  if (!signIn) return false;
  // Two pointers share an owner when neither orders before the other; expired() also covers the
  // first call, when nothing is remembered yet.
  const bool same = !signIn_.expired() && !signIn_.owner_before(signIn) && !signIn.owner_before(signIn_);
  if (!same) {
    signIn_ = signIn;
    return false;
  }
  sse_resync::log().info("stream back after a gap, refetching " + std::to_string(receivers_.size()) + " receivers");
  // A copy: a receiver may register or leave while it refetches.
  const auto receivers = receivers_;
  for (const auto& [id, entry] : receivers) {
    guardedCall("sse resync " + entry.first, [&] { entry.second(container); });
  }
  return true;
}

}  // namespace vorlane
