#include "app/state/composables/composable_version_state.h"

#include <bit>
#include <cstring>

#include "app/utils/log_redaction.h"
#include "app/utils/text_form.h"
#include "lib/text/value_hash.h"

namespace vorlane {

namespace version_state {
namespace {

std::uint32_t instantHash(Instant t) { return intHash(t.micros()); }

std::uint32_t loadSourceHash(const LoadSource& s) {
  std::uint32_t h = intHash(static_cast<std::int64_t>(s.index()));
  if (const auto* c = s.as<LoadSourceCache>()) {
    h = hashCombine(h, c->cacheStoredAt ? instantHash(*c->cacheStoredAt) : 0);
  }
  return hashFinish(h);
}

std::string failureText(const std::optional<CVFailure>& f) { return f ? f->toString() : std::string("null"); }

}  // namespace
}  // namespace version_state

// ---------------------------------------------------------------------------------------------

const std::string& CVFailure::message() const {
  return value_.visit([](const auto& f) -> const std::string& { return f.message; });
}

Instant CVFailure::timestamp() const {
  return value_.visit([](const auto& f) { return f.timestamp; });
}

std::uint32_t CVFailure::hash() const {
  std::uint32_t h = intHash(static_cast<std::int64_t>(index()));
  h = hashCombine(h, textHash(message()));
  h = hashCombine(h, version_state::instantHash(timestamp()));
  return hashFinish(h);
}

std::string CVFailure::toString() const {
  return value_.visit([](const auto& f) {
    return text::TextForm(std::remove_cvref_t<decltype(f)>::kName).field("message", f.message).field("timestamp", f.timestamp).str();
  });
}

std::string CVSyncError::toString() const { return "(" + message + ", " + time.toText() + ")"; }

// ---------------------------------------------------------------------------------------------

namespace cv_state {

bool progressEquals(double a, double b) { return a == b || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

Synced Synced::copyWith(SyncedChanges c) const {
  Synced out = *this;
  if (c.data) out.data = std::move(*c.data);
  if (c.loadSource) out.loadSource = std::move(*c.loadSource);
  if (c.loadTime) out.loadTime = *c.loadTime;
  if (c.downloaded) out.downloaded = *c.downloaded;
  if (c.extracted) out.extracted = *c.extracted;
  if (c.wasLocalBuilding) out.wasLocalBuilding = *c.wasLocalBuilding;
  if (c.failure.given()) out.failure = c.failure.value();
  return out;
}

}  // namespace cv_state

const ComposableVersion* ComposableVersionState::data() const {
  return value_.visit([](const auto& s) -> const ComposableVersion* {
    if constexpr (requires { s.data; }) return &s.data;
    else return nullptr;
  });
}

bool ComposableVersionState::isBusy() const {
  return is<cv_state::Updating>() || is<cv_state::Extracting>() || is<cv_state::BuildingDelta>() ||
         is<cv_state::Building>() || is<cv_state::Retrying>() || is<cv_state::Cancelling>();
}

std::uint32_t ComposableVersionState::hash() const {
  std::uint32_t h = intHash(static_cast<std::int64_t>(index()));
  auto add = [&h](std::uint32_t v) { h = hashCombine(h, v); };
  map(
      [&](const cv_state::Synced& s) {
        add(s.data.hash());
        add(version_state::loadSourceHash(s.loadSource));
        add(version_state::instantHash(s.loadTime));
        add(boolHash(s.downloaded));
        add(boolHash(s.extracted));
        add(boolHash(s.wasLocalBuilding));
        add(s.failure ? s.failure->hash() : 0);
      },
      [&](const cv_state::NotSynced& s) {
        add(s.error ? hashCombine(textHash(s.error->message), version_state::instantHash(s.error->time)) : 0);
      },
      [&](const cv_state::Updating& s) {
        add(realHash(s.progress));
        add(s.data.hash());
      },
      [&](const cv_state::BuildingDelta& s) {
        add(realHash(s.progress));
        add(textHash(s.progressMessage));
        add(textHash(s.progressDescription));
        add(s.data.hash());
      },
      [&](const cv_state::Deleted&) {},
      [&](const auto& s) { add(s.data.hash()); });
  return hashFinish(h);
}

std::string ComposableVersionState::toString() const {
  using text::TextForm;
  return map(
      [](const cv_state::Synced& s) {
        return TextForm("ComposableVersionState.synced")
            .field("data", s.data)
            .field("loadSource", s.loadSource)
            .field("loadTime", s.loadTime)
            .field("downloaded", s.downloaded)
            .field("extracted", s.extracted)
            .field("wasLocalBuilding", s.wasLocalBuilding)
            .field("failure", version_state::failureText(s.failure))
            .str();
      },
      [](const cv_state::NotSynced& s) {
        return TextForm("ComposableVersionState.notSynced").field("error", s.error ? s.error->toString() : std::string("null")).str();
      },
      [](const cv_state::Updating& s) {
        return TextForm("ComposableVersionState.updating").field("progress", s.progress).field("data", s.data).str();
      },
      [](const cv_state::Extracting& s) { return TextForm("ComposableVersionState.extracting").field("data", s.data).str(); },
      [](const cv_state::BuildingDelta& s) {
        return TextForm("ComposableVersionState.buildingDelta")
            .field("progress", s.progress)
            .field("progressMessage", s.progressMessage)
            .field("progressDescription", s.progressDescription)
            .field("data", s.data)
            .str();
      },
      [](const cv_state::Building& s) { return TextForm("ComposableVersionState.building").field("data", s.data).str(); },
      [](const cv_state::Retrying& s) { return TextForm("ComposableVersionState.retrying").field("data", s.data).str(); },
      [](const cv_state::Cancelling& s) { return TextForm("ComposableVersionState.cancelling").field("data", s.data).str(); },
      [](const cv_state::Deleting& s) { return TextForm("ComposableVersionState.deleting").field("data", s.data).str(); },
      [](const cv_state::UpdatingDetails& s) {
        return TextForm("ComposableVersionState.updatingDetails").field("data", s.data).str();
      },
      [](const cv_state::Deleted&) { return std::string("ComposableVersionState.deleted()"); });
}

std::string ComposableVersionState::logText() const { return redactForLog(toString()); }

}  // namespace vorlane
