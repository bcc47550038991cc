/*
 * Replaces the record of an authenticated state with a freshly fetched one. `refetch` answers
 * false at once in other states, and `refreshCreator` launches the same work without using its
 * result.
 */
#include "app/state/placeholders/me_state.h"

#include "app/state/rest/rest_client_providers.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace {
Logger& meStateLog() { return Logger::get("me_state"); }

QCoro::Task<bool> meRefetch(MeController* self, std::shared_ptr<CreatorApiClient> client, state::WorkGuard guard) {
  try {
    CreatorFull creator = co_await client->getMeDetailV2();
    // The state may have changed during the await, so the guard is checked before `self` is
    // touched.
    if (guard.stale()) co_return false;
    const auto* current = self->state().as<MeStateAuthenticated>();
    if (!current) co_return false;
    // Copying the current state carries over `uid` and `forceStripeLivemode`.
    MeStateAuthenticated next = *current;
    next.backendData = std::move(creator);
    next.isCache = false;
    self->set(std::move(next));
    co_return true;
  } catch (const std::exception& e) {
    meStateLog().warning(std::string("refetching the account failed: ") + e.what());
    co_return false;
  }
}
}  // namespace

QCoro::Task<bool> MeController::refetch() {
  if (!state().is<MeStateAuthenticated>()) return []() -> QCoro::Task<bool> { co_return false; }();
  return meRefetch(this, ref().read(creatorApiClientProvider), guard());
}

void MeController::refreshCreator() {
  // The task is a parameter, not a capture, so it lives in the coroutine's frame after the
  // temporary lambda is gone.
  launch([](QCoro::Task<bool> work) -> QCoro::Task<> { co_await std::move(work); }(refetch()), "refreshCreator");
}

}  // namespace vorlane
