#pragma once

// One take as its holder shows it: not synced yet (or after a failed fetch, with the failure), or
// synced with the record, where it came from and when it was set.

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "app/data_models/common/load_source.h"
#include "app/data_models/takes/take.h"
#include "app/utils/field_union.h"
#include "app/utils/instant.h"

namespace vorlane {

// A failure's user text and the local time it happened.
struct TakeFailure {
  std::string message;
  Instant time;
  bool operator==(const TakeFailure&) const = default;
  auto fields() const { return std::tuple{unionField("message", message), unionField("time", time)}; }
  std::uint32_t hash() const { return fieldsHash(0, *this); }
  // "(message, local time)"
  std::string toString() const;
};

namespace take_state {
struct NotSynced {
  static constexpr const char* kName = "notSynced";
  std::optional<TakeFailure> error;
  auto fields() const { return std::tuple{unionField("error", error)}; }
  bool operator==(const NotSynced&) const = default;
};
struct Synced {
  static constexpr const char* kName = "synced";
  Take data;
  // Never set by the holder; kept for the views that read it.
  std::optional<TakeFailure> error;
  LoadSource loadSource = LoadSource::network();
  Instant loadTime;
  auto fields() const {
    return std::tuple{unionField("data", data), unionField("error", error), unionField("loadSource", loadSource),
                      unionLocalTime("loadTime", loadTime)};
  }
  bool operator==(const Synced&) const = default;
};
}  // namespace take_state

class TakeState : public FieldUnion<TakeState, take_state::NotSynced, take_state::Synced> {
 public:
  static constexpr const char* kName = "TakeState";
  using FieldUnion::FieldUnion;
  TakeState() : FieldUnion(take_state::NotSynced{}) {}

  static TakeState notSynced(std::optional<TakeFailure> error = std::nullopt) {
    return take_state::NotSynced{std::move(error)};
  }
  static TakeState synced(Take data, LoadSource loadSource, Instant loadTime) {
    return take_state::Synced{std::move(data), std::nullopt, std::move(loadSource), loadTime};
  }

  const Take* dataOrNull() const {
    const auto* s = as<take_state::Synced>();
    return s ? &s->data : nullptr;
  }
};

}  // namespace vorlane

template <>
struct std::hash<vorlane::TakeState> {
  std::size_t operator()(const vorlane::TakeState& s) const noexcept { return s.hash(); }
};
