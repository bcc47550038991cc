/*
 * Answers questions about a version's state or failure by visiting the alternative held, handing
 * out references and pointers into that value that hold only until it is destroyed or reassigned.
 */
#include "app/state/composables/composable_version_state.h"

#include <bit>
#include <cstring>

#include "app/utils/log_redaction.h"

namespace vorlane {

// ---------------------------------------------------------------------------------------------

const std::string& CVFailure::message() const {
  return value_.visit([](const auto& f) -> const std::string& { return f.message; });
}

Instant CVFailure::timestamp() const {
  return value_.visit([](const auto& f) { return f.timestamp; });
}

std::string CVSyncError::toString() const { return "(" + message + ", " + time.toText() + ")"; }

// ---------------------------------------------------------------------------------------------

namespace cv_state {

bool progressEquals(double a, double b) {
  return a == b || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Starts from a full copy, so the original stays as it was. `{.downloaded = false}` overwrites the
// flag, while `{}` leaves a true flag true.
Synced Synced::copyWith(SyncedChanges c) const {
  Synced out = *this;
  if (c.data) out.data = std::move(*c.data);
  if (c.loadSource) out.loadSource = std::move(*c.loadSource);
  if (c.loadTime) out.loadTime = *c.loadTime;
  if (c.downloaded) out.downloaded = *c.downloaded;
  if (c.extracted) out.extracted = *c.extracted;
  if (c.wasLocalBuilding) out.wasLocalBuilding = *c.wasLocalBuilding;
  // given() decides, not the optional inside: a given none must overwrite an old failure.
  if (c.failure.given()) out.failure = c.failure.value();
  return out;
}

}  // namespace cv_state

const ComposableVersion* ComposableVersionState::data() const {
  return value_.visit([](const auto& s) -> const ComposableVersion* {
    // An alternative with a `data` member is picked up here by itself, so a new one needs no edit.
    if constexpr (requires { s.data; }) return &s.data;
    else return nullptr;
  });
}

// Deleting and UpdatingDetails carry a version too, yet do not count as busy.
bool ComposableVersionState::isBusy() const {
  return is<cv_state::Updating>() || is<cv_state::Extracting>() || is<cv_state::BuildingDelta>() ||
         is<cv_state::Building>() || is<cv_state::Retrying>() || is<cv_state::Cancelling>();
}

std::string ComposableVersionState::logText() const { return redactForLog(toString()); }

}  // namespace vorlane
