#pragma once

// Which user holds the other end of a TCP connection over the loopback, asked of the system's
// own socket table: the add-ons speak plain HTTP on 127.0.0.1, and only the user who runs the
// program is to be served. Each system answers with its own table (loopback_peer_owner_*.cpp).

#include <sys/types.h>

#include <memory>
#include <optional>

namespace vorlane {

class LoopbackPeerOwners {
 public:
  virtual ~LoopbackPeerOwners() = default;
  // The owner of the peer socket of `descriptor`, an accepted loopback connection; empty when the
  // system does not tell.
  virtual std::optional<uid_t> ownerOfPeer(int descriptor) = 0;
};

// The system's table, opened now: a lookup at the descriptor limit needs no new descriptor.
std::unique_ptr<LoopbackPeerOwners> openLoopbackPeerOwners();

}  // namespace vorlane
