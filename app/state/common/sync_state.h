#pragma once

// One record as its holder shows it: not synced yet (or after a failed fetch, with the failure),
// or synced with the record, where it came from and when it was set. A holder's union derives
// SyncState with its record and failure, and names itself (`kName`).

#include <optional>
#include <tuple>
#include <utility>

#include "app/data_models/common/load_source.h"
#include "app/utils/field_union.h"
#include "app/utils/instant.h"

namespace vorlane {

namespace sync_state {
template <class Failure>
struct NotSynced {
  static constexpr const char* kName = "notSynced";
  std::optional<Failure> error;
  auto fields() const { return std::tuple{unionField("error", error)}; }
  bool operator==(const NotSynced&) const = default;
};
template <class Record>
struct Synced {
  static constexpr const char* kName = "synced";
  Record data;
  LoadSource loadSource = LoadSource::network();
  Instant loadTime;
  auto fields() const {
    return std::tuple{unionField("data", data), unionField("loadSource", loadSource),
                      unionLocalTime("loadTime", loadTime)};
  }
  bool operator==(const Synced&) const = default;
};
}  // namespace sync_state

template <class Self, class Record, class Failure>
class SyncState : public FieldUnion<Self, sync_state::NotSynced<Failure>, sync_state::Synced<Record>> {
  using Base = FieldUnion<Self, sync_state::NotSynced<Failure>, sync_state::Synced<Record>>;

 public:
  using NotSynced = sync_state::NotSynced<Failure>;
  using Synced = sync_state::Synced<Record>;
  using Base::Base;
  SyncState() : Base(NotSynced{}) {}

  static Self notSynced(std::optional<Failure> error = std::nullopt) { return Self(NotSynced{std::move(error)}); }
  static Self synced(Record data, LoadSource loadSource, Instant loadTime) {
    return Self(Synced{std::move(data), std::move(loadSource), loadTime});
  }

  const Record* dataOrNull() const {
    const auto* s = this->template as<Synced>();
    return s ? &s->data : nullptr;
  }
};

}  // namespace vorlane
