#pragma once

// One composable as its holder shows it: not synced yet (or after a failed fetch, with the
// failure), or synced with the record, where it came from and when it was set.

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "app/data_models/common/load_source.h"
#include "app/data_models/composables/composable.h"
#include "app/data_models/composables/composable_peek.h"
#include "app/utils/field_union.h"
#include "app/utils/instant.h"

namespace vorlane {

// A failure's user text and the local time it happened; `notFound` when the service answered that
// it has no such composable (the screens show that apart from a failure).
struct ComposableFailure {
  std::string message;
  Instant time;
  bool notFound = false;
  bool operator==(const ComposableFailure&) const = default;
  auto fields() const {
    return std::tuple{unionField("message", message), unionField("time", time), unionField("notFound", notFound)};
  }
  std::uint32_t hash() const { return fieldsHash(0, *this); }
  // "(message, local time)"
  std::string toString() const;
};

namespace composable_state {
struct NotSynced {
  static constexpr const char* kName = "notSynced";
  std::optional<ComposableFailure> error;
  auto fields() const { return std::tuple{unionField("error", error)}; }
  bool operator==(const NotSynced&) const = default;
};
struct Synced {
  static constexpr const char* kName = "synced";
  Composable data;
  LoadSource loadSource = LoadSource::network();
  Instant loadTime;
  auto fields() const {
    return std::tuple{unionField("data", data), unionField("loadSource", loadSource),
                      unionLocalTime("loadTime", loadTime)};
  }
  bool operator==(const Synced&) const = default;
};
}  // namespace composable_state

class ComposableState : public FieldUnion<ComposableState, composable_state::NotSynced, composable_state::Synced> {
 public:
  static constexpr const char* kName = "ComposableState";
  using FieldUnion::FieldUnion;
  ComposableState() : FieldUnion(composable_state::NotSynced{}) {}

  static ComposableState notSynced(std::optional<ComposableFailure> error = std::nullopt) {
    return composable_state::NotSynced{std::move(error)};
  }
  static ComposableState synced(Composable data, LoadSource loadSource, Instant loadTime) {
    return composable_state::Synced{std::move(data), std::move(loadSource), loadTime};
  }

  // One arm per variant: (const Synced&) and (const NotSynced&).
  template <typename OnSynced, typename OnNotSynced>
  decltype(auto) map(OnSynced&& synced, OnNotSynced&& notSynced) const {
    return match([&](const composable_state::Synced& s) { return synced(s); },
                 [&](const composable_state::NotSynced& s) { return notSynced(s); });
  }

  const Composable* dataOrNull() const {
    const auto* s = as<composable_state::Synced>();
    return s ? &s->data : nullptr;
  }

  // The list summary with the live values of a synced composable laid over it.
  ComposablePeek livePeek(const ComposablePeek& peek) const;
};

}  // namespace vorlane

template <>
struct std::hash<vorlane::ComposableState> {
  std::size_t operator()(const vorlane::ComposableState& s) const noexcept { return s.hash(); }
};
