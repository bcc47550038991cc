// A hostile local process against the add-on endpoint: it holds `held` connections, each with a
// request head started and never ended, and `senders` connections that each send one header line
// of `head_mib` MiB. It makes no more connections than these, and runs until its standard
// input closes, then prints how many connections it made and how many of each kind the endpoint
// closed.
//
// endpoint_flood <port> <held> <senders> <head_mib> [<kind>]
//
// <kind>, when given, floods in another way instead, with `held` connections, each from a loopback
// address of its own (127.0.0.2 on), made again whenever the endpoint closes one:
//   slow-heads    each sends its head a byte every 100 ms
//   slow-bodies   each sends a whole head, then its 1 MiB body a byte every 100 ms
//   churn         each connects, sends half a head and closes, over and over
//   pipelined     one connection sends 10,000 requests at once, reads the answers, and again
//   unread        one connection sends requests at once and never reads an answer

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> stopping{false};
std::atomic<long> made{0};
std::atomic<long> heldClosed{0};
std::atomic<long> headsClosed{0};

// Waits until `fd` can be written, or the run ends; false when it ends or the socket failed.
bool waitWritable(int fd) {
  pollfd p{fd, POLLOUT, 0};
  while (!stopping) {
    const int n = ::poll(&p, 1, 100);
    if (n < 0 && errno != EINTR) return false;
    if (n > 0) return !(p.revents & (POLLERR | POLLHUP | POLLNVAL));
  }
  return false;
}

// A non-blocking connection under way: an endpoint that takes no connections cannot hold up the
// run's end.
int connectTo(int port, int from = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (from > 0) {
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + static_cast<uint32_t>(from % 250));
    ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source);
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  ++made;
  return fd;
}

std::string headStart(int port) { return "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Pad: "; }

bool sendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    if (!waitWritable(fd)) return false;
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// One connection sending the MiB as one header line, then held until the endpoint closes it or the
// run ends.
void sendHead(int port, long long bytes) {
  const std::string start = headStart(port);
  const std::string pad(64 * 1024, 'a');
  const int fd = connectTo(port);
  if (fd < 0) return;
  bool open = sendAll(fd, start.data(), start.size());
  for (long long left = bytes; open && !stopping && left > 0;) {
    const size_t n = static_cast<size_t>(std::min<long long>(left, static_cast<long long>(pad.size())));
    open = sendAll(fd, pad.data(), n);
    left -= static_cast<long long>(n);
  }
  pollfd p{fd, POLLIN, 0};
  while (open && !stopping && ::poll(&p, 1, 100) == 0) {
  }
  if (!stopping) ++headsClosed;
  ::close(fd);
}

// The held connections: each sends its head's start once connected and is held until the
// endpoint closes it or the run ends.
void holdHeads(int port, int count) {
  const std::string start = headStart(port) + "x";
  std::vector<pollfd> fds;
  for (int i = 0; i < count; ++i) {
    if (const int fd = connectTo(port); fd >= 0) fds.push_back({fd, POLLOUT, 0});
  }
  char drain[4096];
  while (!stopping) {
    if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
    for (pollfd& p : fds) {
      if (p.fd < 0 || !p.revents) continue;
      bool gone = p.revents & (POLLHUP | POLLERR);
      if (!gone && (p.revents & POLLOUT)) {
        gone = ::send(p.fd, start.data(), start.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(start.size());
        p.events = POLLIN;
      } else if (!gone && (p.revents & POLLIN)) {
        gone = ::recv(p.fd, drain, sizeof drain, 0) <= 0;
      }
      if (!gone) continue;
      ++heldClosed;
      ::close(p.fd);
      p.fd = -1;
    }
  }
  for (pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
}

std::string healthRequest(int port) {
  return "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

// The `held` connections of a slow kind: each trickles its bytes, one every 100 ms, and is made
// again when the endpoint closes it (churn: closes it itself once half a head is sent).
void trickle(int port, int count, const std::string& kind) {
  const std::string head = kind == "slow-bodies" ? "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                                       "\r\nContent-Length: 1048576\r\n\r\n"
                                                 : headStart(port);
  struct Held {
    int fd = -1;
    size_t sent = 0;
  };
  std::vector<Held> held(static_cast<size_t>(count));
  char drain[4096];
  while (!stopping) {
    for (size_t i = 0; i < held.size(); ++i) {
      Held& h = held[i];
      if (h.fd < 0) {
        h.fd = connectTo(port, static_cast<int>(i) + 1);
        h.sent = 0;
        if (h.fd < 0) continue;
      }
      pollfd p{h.fd, POLLIN | POLLOUT, 0};
      if (::poll(&p, 1, 0) <= 0) continue;
      bool gone = p.revents & (POLLHUP | POLLERR);
      if (!gone && (p.revents & POLLIN)) gone = ::recv(h.fd, drain, sizeof drain, 0) <= 0;
      if (!gone && (p.revents & POLLOUT)) {
        if (kind == "churn") {
          (void)::send(h.fd, head.data(), head.size() / 2, MSG_NOSIGNAL);
          gone = true;
        } else if (h.sent < head.size() && kind == "slow-bodies") {
          const ssize_t n = ::send(h.fd, head.data() + h.sent, head.size() - h.sent, MSG_NOSIGNAL);
          gone = n <= 0;
          if (n > 0) h.sent += static_cast<size_t>(n);
        } else {
          const char byte = h.sent < head.size() ? head[h.sent] : 'a';
          gone = ::send(h.fd, &byte, 1, MSG_NOSIGNAL) != 1;
          ++h.sent;
        }
      }
      if (!gone) continue;
      if (kind != "churn") ++heldClosed;
      ::close(h.fd);
      h.fd = -1;
    }
    if (kind != "churn") ::usleep(100 * 1000);
  }
  for (Held& h : held) {
    if (h.fd >= 0) ::close(h.fd);
  }
}

// One connection that sends many requests at once: reading each batch's answers before the next,
// or never reading.
void pipeline(int port, bool reads) {
  std::string batch;
  for (int i = 0; i < 10000; ++i) batch += healthRequest(port);
  const int fd = connectTo(port);
  if (fd < 0) return;
  std::vector<char> drain(1 << 16);
  while (!stopping) {
    if (!sendAll(fd, batch.data(), batch.size())) break;
    if (!reads) continue;
    size_t answers = 0;
    std::string tail;
    while (!stopping && answers < 10000) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = ::recv(fd, drain.data(), drain.size(), 0);
      if (n <= 0) break;
      tail.append(drain.data(), static_cast<size_t>(n));
      for (size_t at = tail.find("VORLANE_IS_ALIVE"); at != std::string::npos;
           at = tail.find("VORLANE_IS_ALIVE", at + 1))
        ++answers;
      const size_t keep = tail.rfind("VORLANE_IS_ALIVE");
      tail = keep == std::string::npos ? tail : tail.substr(keep + 16);
    }
  }
  ++heldClosed;
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: endpoint_flood <port> <held> <senders> <head_mib> [<kind>]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int held = std::atoi(argv[2]);
  const int senders = std::atoi(argv[3]);
  const long long headBytes = std::atoll(argv[4]) * 1024 * 1024;
  // The held connections are this process's descriptors, whatever limit the endpoint runs under.
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  const std::string kind = argc == 6 ? argv[5] : "";
  std::vector<std::thread> threads;
  if (kind == "pipelined" || kind == "unread") {
    threads.emplace_back(pipeline, port, kind == "pipelined");
  } else if (!kind.empty()) {
    threads.emplace_back(trickle, port, held, kind);
  } else {
    threads.emplace_back(holdHeads, port, held);
    for (int i = 0; i < senders; ++i) threads.emplace_back(sendHead, port, headBytes);
  }
  std::printf("flooding\n");
  std::fflush(stdout);
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  stopping = true;
  for (std::thread& t : threads) t.join();
  std::printf("connections %ld, held ones closed %ld, long heads closed %ld\n", made.load(), heldClosed.load(),
              headsClosed.load());
  return 0;
}
