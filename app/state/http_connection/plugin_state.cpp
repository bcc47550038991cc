#include "app/state/http_connection/plugin_state.h"

#include <algorithm>
#include <functional>

#include "lib/text/value_hash.h"

namespace vorlane {

const std::string& PluginConnection::connectionId() const {
  return match([](const auto& c) -> const std::string& { return c.connectionId; });
}

std::int64_t PluginConnection::composableId() const {
  return match([](const auto& c) { return c.composableId; });
}

const SoftwarePlatform& PluginConnection::platform() const {
  return match([](const auto& c) -> const SoftwarePlatform& { return c.platform; });
}

std::string PluginConnection::toString() const {
  return match(
      [](const PluginConnectionConnecting& c) {
        return "PluginConnection.connecting(platform: " + c.platform.toString() + ", connectionId: " + c.connectionId +
               ", composableId: " + std::to_string(c.composableId) + ")";
      },
      [](const PluginConnectionConnected& c) {
        return "PluginConnection.connected(platform: " + c.platform.toString() + ", connectionId: " + c.connectionId +
               ", composableId: " + std::to_string(c.composableId) + ", pluginPort: " + std::to_string(c.pluginPort) + ")";
      });
}

std::size_t PluginConnection::hash() const {
  std::size_t h = hashCombine(index(), std::hash<std::string>()(connectionId()));
  h = hashCombine(h, std::hash<std::int64_t>()(composableId()));
  if (const auto* c = as<PluginConnectionConnected>()) h = hashCombine(h, std::hash<std::int64_t>()(c->pluginPort));
  return h;
}

PluginConnections::PluginConnections(std::vector<PluginConnection> entries) {
  for (auto& e : entries) {
    if (std::find(entries_.begin(), entries_.end(), e) == entries_.end()) entries_.push_back(std::move(e));
  }
}

PluginConnections PluginConnections::with(PluginConnection entry) const {
  PluginConnections out = *this;
  if (std::find(out.entries_.begin(), out.entries_.end(), entry) == out.entries_.end()) out.entries_.push_back(std::move(entry));
  return out;
}

PluginConnections PluginConnections::withoutId(const std::string& connectionId) const {
  PluginConnections out;
  for (const auto& e : entries_) {
    if (e.connectionId() != connectionId) out.entries_.push_back(e);
  }
  return out;
}

const PluginConnection* PluginConnections::findId(const std::string& connectionId) const {
  for (const auto& e : entries_) {
    if (e.connectionId() == connectionId) return &e;
  }
  return nullptr;
}

bool operator==(const PluginConnections& a, const PluginConnections& b) {
  if (a.entries_.size() != b.entries_.size()) return false;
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

std::string PluginError::toString() const {
  return "PluginError(message: " + message + ", timestamp: " + timestamp.toText() +
         ", pluginLogPath: " + (pluginLogPath ? *pluginLogPath : std::string("null")) + ")";
}

std::size_t PluginError::hash() const {
  std::size_t h = std::hash<std::string>()(message);
  h = hashCombine(h, std::hash<std::int64_t>()(timestamp.micros()));
  return hashCombine(h, pluginLogPath ? std::hash<std::string>()(*pluginLogPath) : 0);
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

std::string PluginState::toString() const {
  return match([](const PluginStateUninitialised&) { return std::string("PluginState.uninitialised()"); },
               [](const PluginStateInitialised& s) {
                 return "PluginState.initialised(error: " + (s.error ? s.error->toString() : std::string("null")) +
                        ", appPort: " + std::to_string(s.appPort) + ", connections: " + s.connections.toString() + ")";
               });
}

std::size_t PluginState::hash() const {
  return match([](const PluginStateUninitialised&) -> std::size_t { return 0; },
               [](const PluginStateInitialised& s) -> std::size_t {
                 std::size_t h = hashCombine(1, s.error ? s.error->hash() : 0);
                 h = hashCombine(h, std::hash<std::int64_t>()(s.appPort));
                 return hashCombine(h, s.connections.hash());
               });
}

}  // namespace vorlane
