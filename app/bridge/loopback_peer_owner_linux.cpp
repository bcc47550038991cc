/*
 * Finds the user id behind the other end of an accepted IPv4 TCP connection by looking up the
 * peer's own socket on this machine. ownerOfPeer reads both addresses of the connection, swaps
 * them so that the peer's end is the local one, and asks the kernel over a netlink socket kept
 * open from construction; when that gives no answer it scans /proc/net/tcp. The netlink socket and
 * sequence_ are shared by successive calls without a lock, so calls on one object must not
 * overlap.
 */
#include "app/bridge/loopback_peer_owner.h"

#if defined(__linux__)

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace vorlane {

namespace {

// The kernel's socket table, asked over sock_diag for the one socket; /proc/net/tcp when that
// is not there (a kernel without inet_diag).
class LinuxLoopbackPeerOwners final : public LoopbackPeerOwners {
 public:
  // A failed socket() leaves -1 here and is not fatal: askNetlink then gives nothing and each
  // lookup goes to the /proc table.
  LinuxLoopbackPeerOwners() : netlink_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
  ~LinuxLoopbackPeerOwners() override {
    if (netlink_ >= 0) ::close(netlink_);
  }

  std::optional<uid_t> ownerOfPeer(int descriptor) override {
    sockaddr_in ours{};
    sockaddr_in peer{};
    socklen_t oursLength = sizeof ours;
    socklen_t peerLength = sizeof peer;
    // Both structures are sized for IPv4. A socket of the IPv6 family reports AF_INET6, even for a
    // mapped IPv4 address, and gets no answer.
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&ours), &oursLength) != 0 ||
        ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 || ours.sin_family != AF_INET ||
        peer.sin_family != AF_INET) {
      return std::nullopt;
    }
    // The peer's socket is the one bound where our connection comes from, connected to us.
    if (auto uid = askNetlink(peer, ours)) return uid;
    return askProc(peer, ours);
  }

 private:
  // Addresses and ports are passed on in network byte order, as sockaddr_in holds them and
  // inet_diag takes them. If we listen on port 8080 and the add-on connects from port 50000,
  // `local` holds 50000 and `remote` 8080.
  std::optional<uid_t> askNetlink(const sockaddr_in& local, const sockaddr_in& remote) {
    if (netlink_ < 0) return std::nullopt;
    struct {
      nlmsghdr header;
      inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = ++sequence_;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    message.request.id.idiag_sport = local.sin_port;
    message.request.id.idiag_dport = remote.sin_port;
    message.request.id.idiag_src[0] = local.sin_addr.s_addr;
    message.request.id.idiag_dst[0] = remote.sin_addr.s_addr;
    // The socket is known by its addresses alone; this value tells the kernel to compare no
    // cookie.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(netlink_, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof message)) {
      return std::nullopt;
    }
    alignas(nlmsghdr) char reply[8192];
    // The kernel answers within the send: nothing to wait for once it has.
    for (;;) {
      // With MSG_DONTWAIT an empty queue returns an error at once, so a missing answer leads on to
      // the /proc scan and not to a hang.
      const ssize_t n = ::recv(netlink_, reply, sizeof reply, MSG_DONTWAIT);
      if (n <= 0) return std::nullopt;
      const auto size = static_cast<std::size_t>(n);
      for (std::size_t at = 0; at + sizeof(nlmsghdr) <= size;) {
        const auto* h = reinterpret_cast<const nlmsghdr*>(reply + at);
        // A length below the header's size could keep `at` from advancing, and one past the
        // received bytes would be read beyond them. Either ends this datagram, and the next is
        // received.
        if (h->nlmsg_len < sizeof(nlmsghdr) || at + h->nlmsg_len > size) break;
        at += NLMSG_ALIGN(h->nlmsg_len);
        // An answer left over from an earlier question is passed over.
        if (h->nlmsg_seq != sequence_) continue;
        if (h->nlmsg_type == NLMSG_ERROR || h->nlmsg_type == NLMSG_DONE) return std::nullopt;
        if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
        return static_cast<uid_t>(static_cast<const inet_diag_msg*>(NLMSG_DATA(h))->idiag_uid);
      }
    }
  }

  static std::optional<uid_t> askProc(const sockaddr_in& local, const sockaddr_in& remote) {
    const int fd = ::open("/proc/net/tcp", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    FILE* table = ::fdopen(fd, "r");
    // fdopen owns the descriptor only once it succeeds, so a failure closes it by hand and success
    // leaves that to fclose.
    if (!table) {
      ::close(fd);
      return std::nullopt;
    }
    char line[512];
    std::optional<uid_t> owner;
    // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ..."
    while (!owner && std::fgets(line, sizeof line, table)) {
      unsigned localAddress = 0, localPort = 0, remoteAddress = 0, remotePort = 0, uid = 0;
      // Starred fields are not counted, so a full socket row gives 5; the table's heading line
      // gives fewer and is skipped.
      if (std::sscanf(line, " %*u: %8X:%4X %8X:%4X %*X %*X:%*X %*X:%*X %*X %u", &localAddress, &localPort,
                      &remoteAddress, &remotePort, &uid) != 5) {
        continue;
      }
      if (localAddress == local.sin_addr.s_addr && localPort == ntohs(local.sin_port) &&
          remoteAddress == remote.sin_addr.s_addr && remotePort == ntohs(remote.sin_port)) {
        owner = static_cast<uid_t>(uid);
      }
    }
    std::fclose(table);
    return owner;
  }

  int netlink_;
  unsigned sequence_ = 0;
};

}  // namespace

std::unique_ptr<LoopbackPeerOwners> openLoopbackPeerOwners() { return std::make_unique<LinuxLoopbackPeerOwners>(); }

}  // namespace vorlane

#endif
