/*
 * Implements the value types behind the endpoint's published state: accessors for the fields both
 * connection alternatives share, a connection table without equal entries, and copies of the state
 * with one field replaced. Changes to the table go into a new table, so one already handed out
 * keeps its content.
 */
#include "app/state/http_connection/plugin_state.h"

#include <algorithm>

namespace vorlane {

// The explicit return type keeps the result a reference into the held alternative; a deduced one
// would copy the string and leave the caller a dangling reference.
const std::string& PluginConnection::connectionId() const {
  return match([](const auto& c) -> const std::string& { return c.connectionId; });
}

std::int64_t PluginConnection::composableId() const {
  return match([](const auto& c) { return c.composableId; });
}

const SoftwarePlatform& PluginConnection::platform() const {
  return match([](const auto& c) -> const SoftwarePlatform& { return c.platform; });
}

PluginConnections::PluginConnections(std::vector<PluginConnection> entries) {
  for (auto& e : entries) {
    if (std::find(entries_.begin(), entries_.end(), e) == entries_.end()) entries_.push_back(std::move(e));
  }
}

PluginConnections PluginConnections::with(PluginConnection entry) const {
  PluginConnections out = *this;
  if (std::find(out.entries_.begin(), out.entries_.end(), entry) == out.entries_.end())
    out.entries_.push_back(std::move(entry));
  return out;
}

PluginConnections PluginConnections::withoutId(const std::string& connectionId) const {
  PluginConnections out;
  for (const auto& e : entries_) {
    if (e.connectionId() != connectionId) out.entries_.push_back(e);
  }
  return out;
}

// Unequal entries may share an id, such as one connecting and one connected; the earliest is
// found. The pointer lasts no longer than the table it points into.
const PluginConnection* PluginConnections::findId(const std::string& connectionId) const {
  for (const auto& e : entries_) {
    if (e.connectionId() == connectionId) return &e;
  }
  return nullptr;
}

bool operator==(const PluginConnections& a, const PluginConnections& b) {
  if (a.entries_.size() != b.entries_.size()) return false;
  // With equal sizes and no duplicates on either side, searching one way is enough: {a, b} equals
  // {b, a}, while {a, b} and {a, c} fail at b.
  return std::all_of(a.entries_.begin(), a.entries_.end(), [&b](const PluginConnection& e) {
    return std::find(b.entries_.begin(), b.entries_.end(), e) != b.entries_.end();
  });
}

std::string PluginConnections::toString() const {
  std::string out = "{";
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (i) out += ", ";
    out += entries_[i].toString();
  }
  return out + "}";
}

std::size_t PluginConnections::hash() const {
  // Order-free, as equality is.
  std::size_t h = 0;
  for (const auto& e : entries_) h += e.hash();
  return h;
}

PluginState PluginState::withConnections(PluginConnections connections) const {
  PluginStateInitialised s = *as<PluginStateInitialised>();
  s.connections = std::move(connections);
  return s;
}

PluginState PluginState::withError(std::optional<PluginError> error) const {
  PluginStateInitialised s = *as<PluginStateInitialised>();
  s.error = std::move(error);
  return s;
}

}  // namespace vorlane
