#pragma once

// What the add-on endpoint publishes: whether it serves, on which port, the last failed Blender
// launch and the table of add-on connections.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/data_models/three_d_interface/connection_jdi/data_classes/software_platform.h"
#include "app/utils/field_union.h"
#include "app/utils/instant.h"

namespace vorlane {

// A Blender the application started, whose add-on has not connected yet.
struct PluginConnectionConnecting {
  static constexpr const char* kName = "connecting";
  SoftwarePlatform platform;
  std::string connectionId;
  std::int64_t composableId = 0;
  auto fields() const {
    return std::tuple{unionField("platform", platform), unionField("connectionId", connectionId),
                      unionField("composableId", composableId)};
  }
  bool operator==(const PluginConnectionConnecting&) const = default;
};

// An add-on that announced itself; it listens for notices on `pluginPort` of 127.0.0.1.
struct PluginConnectionConnected {
  static constexpr const char* kName = "connected";
  SoftwarePlatform platform;
  std::string connectionId;
  std::int64_t composableId = 0;
  std::int64_t pluginPort = 0;
  auto fields() const {
    return std::tuple{unionField("platform", platform), unionField("connectionId", connectionId),
                      unionField("composableId", composableId), unionField("pluginPort", pluginPort)};
  }
  bool operator==(const PluginConnectionConnected&) const = default;
};

class PluginConnection : public FieldUnion<PluginConnection, PluginConnectionConnecting, PluginConnectionConnected> {
 public:
  static constexpr const char* kName = "PluginConnection";
  using FieldUnion::FieldUnion;

  const std::string& connectionId() const;
  std::int64_t composableId() const;
  const SoftwarePlatform& platform() const;
  bool connected() const { return is<PluginConnectionConnected>(); }
};

// The table: no two equal entries; compared by content, whatever the order. The order kept is
// the order entries came in, which notices follow.
class PluginConnections {
 public:
  PluginConnections() = default;
  explicit PluginConnections(std::vector<PluginConnection> entries);

  const std::vector<PluginConnection>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  // A new table with `entry` (unchanged when it holds an equal one).
  PluginConnections with(PluginConnection entry) const;
  // A new table without every entry of that connection id.
  PluginConnections withoutId(const std::string& connectionId) const;
  const PluginConnection* findId(const std::string& connectionId) const;

  friend bool operator==(const PluginConnections& a, const PluginConnections& b);
  std::string toString() const;
  std::size_t hash() const;

 private:
  std::vector<PluginConnection> entries_;
};

// A Blender launch that ended badly.
struct PluginError {
  std::string message;
  Instant timestamp;
  std::optional<std::string> pluginLogPath;

  bool operator==(const PluginError&) const = default;
  auto fields() const {
    return std::tuple{unionField("message", message), unionField("timestamp", timestamp),
                      unionField("pluginLogPath", pluginLogPath)};
  }
  std::string toString() const { return fieldsText("PluginError", *this); }
  std::uint32_t hash() const { return fieldsHash(0, *this); }
};

struct PluginStateUninitialised {
  static constexpr const char* kName = "uninitialised";
  bool operator==(const PluginStateUninitialised&) const = default;
};

struct PluginStateInitialised {
  static constexpr const char* kName = "initialised";
  std::optional<PluginError> error;
  std::int64_t appPort = 0;
  PluginConnections connections;
  auto fields() const {
    return std::tuple{unionField("error", error), unionField("appPort", appPort),
                      unionField("connections", connections)};
  }
  bool operator==(const PluginStateInitialised&) const = default;
};

class PluginState : public FieldUnion<PluginState, PluginStateUninitialised, PluginStateInitialised> {
 public:
  static constexpr const char* kName = "PluginState";
  using FieldUnion::FieldUnion;
  PluginState() : FieldUnion(PluginStateUninitialised{}) {}

  static PluginState uninitialised() { return PluginStateUninitialised{}; }
  static PluginState initialised(std::optional<PluginError> error, std::int64_t appPort,
                                 PluginConnections connections) {
    return PluginStateInitialised{std::move(error), appPort, std::move(connections)};
  }

  const PluginStateInitialised* initialisedOrNull() const { return as<PluginStateInitialised>(); }
  // The same state with another table (or error); only for `initialised`.
  PluginState withConnections(PluginConnections connections) const;
  PluginState withError(std::optional<PluginError> error) const;
};

}  // namespace vorlane
