#pragma once

// The remote configuration's entries as the version check and the minimum-version wall read them.
// Nothing loads them from the service: the holder keeps what it is given (set).

#include <cstdint>
#include <map>
#include <string>

#include "app/state/container.h"

namespace vorlane {

struct RemoteConfigState {
  enum class Kind { uninitialized, defaultsLoaded, loaded };
  enum class Source { network, cache };
  Kind kind = Kind::uninitialized;
  Source source = Source::network;
  std::map<std::string, std::string> entries;
  bool operator==(const RemoteConfigState&) const = default;

  bool loadedFromNetwork() const { return kind == Kind::loaded && source == Source::network; }
};

class RemoteConfigController final : public state::StateHolder<RemoteConfigState> {
 public:
  void set(RemoteConfigState next) { setState(std::move(next)); }
  // The value parsed as an integer; 0 when absent. A value that is not an integer raises.
  std::int64_t getInt(const std::string& key) const;
  std::string getString(const std::string& key) const;

 protected:
  RemoteConfigState build() override { return {}; }
};

inline const state::NotifierProvider<RemoteConfigController> remoteConfigStateProvider("remoteConfigStateProvider",
                                                                                       state::Lifetime::KeepAlive);

}  // namespace vorlane
