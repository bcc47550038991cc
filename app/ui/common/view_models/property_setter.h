#pragma once

// The setter of a Q_PROPERTY backed by a field: stores the new value and emits the property's
// signal, and does nothing when the value is the one it has. A painted item repaints first.

#include <QQuickItem>

#include <type_traits>
#include <utility>

namespace vorlane {

// True when the value changed.
template <typename Owner, typename T, typename V>
bool assignProperty(Owner& owner, T& field, V&& value, void (Owner::*changed)()) {
  if (field == value) return false;
  field = std::forward<V>(value);
  (owner.*changed)();
  return true;
}

template <typename Owner, typename T, typename V>
bool assignPaintedProperty(Owner& owner, T& field, V&& value, void (Owner::*changed)()) {
  static_assert(std::is_base_of_v<QQuickItem, Owner>);
  if (field == value) return false;
  field = std::forward<V>(value);
  owner.update();
  (owner.*changed)();
  return true;
}

}  // namespace vorlane
