#pragma once

// What the add-on endpoint publishes: whether it serves, on which port, the last failed Blender
// launch and the table of add-on connections.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/data_models/three_d_interface/connection_jdi/data_classes/software_platform.h"
#include "app/utils/instant.h"
#include "app/utils/tagged_union.h"

namespace vorlane {

// A Blender the application started, whose add-on has not connected yet.
struct PluginConnectionConnecting {
  SoftwarePlatform platform;
  std::string connectionId;
  std::int64_t composableId = 0;
  bool operator==(const PluginConnectionConnecting&) const = default;
};

// An add-on that announced itself; it listens for notices on `pluginPort` of 127.0.0.1.
struct PluginConnectionConnected {
  SoftwarePlatform platform;
  std::string connectionId;
  std::int64_t composableId = 0;
  std::int64_t pluginPort = 0;
  bool operator==(const PluginConnectionConnected&) const = default;
};

class PluginConnection : public TaggedUnion<PluginConnectionConnecting, PluginConnectionConnected> {
 public:
  using TaggedUnion::TaggedUnion;

  const std::string& connectionId() const;
  std::int64_t composableId() const;
  const SoftwarePlatform& platform() const;
  bool connected() const { return is<PluginConnectionConnected>(); }

  std::string toString() const;
  std::size_t hash() const;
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
  std::string toString() const;
  std::size_t hash() const;
};

struct PluginStateUninitialised {
  bool operator==(const PluginStateUninitialised&) const = default;
};

struct PluginStateInitialised {
  std::optional<PluginError> error;
  std::int64_t appPort = 0;
  PluginConnections connections;
  bool operator==(const PluginStateInitialised&) const = default;
};

class PluginState : public TaggedUnion<PluginStateUninitialised, PluginStateInitialised> {
 public:
  using TaggedUnion::TaggedUnion;
  PluginState() : TaggedUnion(PluginStateUninitialised{}) {}

  static PluginState uninitialised() { return PluginStateUninitialised{}; }
  static PluginState initialised(std::optional<PluginError> error, std::int64_t appPort, PluginConnections connections) {
    return PluginStateInitialised{std::move(error), appPort, std::move(connections)};
  }

  const PluginStateInitialised* initialisedOrNull() const { return as<PluginStateInitialised>(); }
  // The same state with another table (or error); only for `initialised`.
  PluginState withConnections(PluginConnections connections) const;
  PluginState withError(std::optional<PluginError> error) const;

  std::string toString() const;
  std::size_t hash() const;
};

}  // namespace vorlane
