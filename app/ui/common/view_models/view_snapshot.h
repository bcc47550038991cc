#pragma once

// The view-model pattern of simple views: one Q_GADGET snapshot of a holder's state, published as
// one property (`Q_PROPERTY(Snapshot state READ state NOTIFY stateChanged)`), made from each state
// the holder publishes instead of copied field by field. A snapshot compares with ==.
//
// Its rows are a QList of a Q_GADGET row registered with QML_VALUE_TYPE (`exportCheckItem`), which
// the delegate names (`required property exportCheckItem modelData`), so that qmllint checks the
// fields it reads; a number beyond an int is a double, as qmllint of Qt 6.4 knows no qint64.
//
// What a view tells apart by kind is a Q_ENUM of its view model (`PagedFeedModel::FeedStatus`),
// which QML compares by name (`PagedFeedModel.FirstPageError`), never a string.

#include <cstddef>
#include <functional>
#include <utility>

#include "app/state/container.h"

namespace vorlane {

// Makes `out` hold `next`; true when that changed what it held, for the view model to signal. A
// view made from several holders publishes through it.
template <typename Snapshot>
bool replaceSnapshot(Snapshot& out, Snapshot next) {
  if (next == out) return false;
  out = std::move(next);
  return true;
}

// Follows the holder of `handle` from its current state on: `out` becomes `make(state)`, and
// `changed` runs whenever that differs from what `out` held.
template <typename Handle, typename Snapshot, typename Make>
state::Subscription followSnapshot(state::Container& container, const Handle& handle, Snapshot& out, Make make,
                                   std::function<void()> changed) {
  auto apply = [&out, make = std::move(make), changed = std::move(changed)](const auto& s) {
    if (replaceSnapshot(out, Snapshot(make(s)))) changed();
  };
  return container.listen(
      handle, [apply](const auto&, const auto& next) { apply(next); }, true);
}

// The kind of a tagged union's state, for a Q_ENUM that lists its variants in their order; `Last`,
// the enum's last value, proves the two lists are as long.
template <typename Kind, Kind Last, typename Union>
Kind variantKind(const Union& state) {
  static_assert(Union::kAlternatives == static_cast<std::size_t>(Last) + 1, "one kind per variant");
  return static_cast<Kind>(state.index());
}

}  // namespace vorlane
