// A hostile local process against the add-on endpoint: it holds `held` connections, each with a
// request head started and never ended, and `senders` connections that each send one header line
// of `head_mib` MiB. It makes no more connections than these, and runs until its standard
// input closes, then prints how many connections it made and how many of each kind the endpoint
// closed.
//
// endpoint_flood <port> <held> <senders> <head_mib>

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
int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: endpoint_flood <port> <held> <senders> <head_mib>\n");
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
  std::vector<std::thread> threads;
  threads.emplace_back(holdHeads, port, held);
  for (int i = 0; i < senders; ++i) threads.emplace_back(sendHead, port, headBytes);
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
