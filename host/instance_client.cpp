/*
 * Reaches the running instance with plain POSIX calls, so it works without an event loop.
 * sendToInstance() encodes its links first, then opens a connection for each message, writes it
 * and waits for the close, all against one deadline. connectToInstance() serves both that and the
 * probe in instanceListens(), and leaves the reason for a failure in errno. ensurePrivateFolder()
 * makes and checks the folder before instanceLockHeld() opens the lock file in it.
 */
#include "host/instance_client.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vorlane::host {

namespace {

QString instanceClientErrno() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A connected socket to the instance, or -1 with errno.
int connectToInstance(const QString& folder) {
  const QByteArray path = QFile::encodeName(instanceSocketIn(folder));
  // Zeroed, so the path copied below without its terminator still ends in a zero; the size check
  // keeps one byte free for it.
  sockaddr_un address{};
  if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // close() may overwrite errno, and the caller's message needs the reason connect() gave.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

QByteArray messageOf(const QUrl& link) { return link.toEncoded() + '\n'; }

// poll() takes 0 as no wait and a negative time as no limit, so a spent deadline becomes 1 ms;
// callers test hasExpired() after it.
int remainingMs(const QDeadlineTimer& deadline) {
  return static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
}

// Writes the message and waits until the instance closes the connection. False with `error`.
bool deliver(int fd, const QByteArray& message, const QDeadlineTimer& deadline, QString* error) {
  qsizetype written = 0;
  while (written < message.size()) {
    pollfd ready{fd, POLLOUT, 0};
    if (::poll(&ready, 1, remainingMs(deadline)) <= 0 || deadline.hasExpired()) {
      if (error) *error = QStringLiteral("the running instance did not take the message: it does not read");
      return false;
    }
    // send() may take only part of the message, hence the loop; MSG_NOSIGNAL makes a closed peer
    // an error here instead of a SIGPIPE that could end the process.
    const ssize_t n =
        ::send(fd, message.constData() + written, static_cast<size_t>(message.size() - written), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (error)
        *error = QStringLiteral("the running instance did not take the message: %1").arg(instanceClientErrno());
      return false;
    }
    written += n;
  }
  // The instance closes once it has read the message; a peer that never does is left at the deadline.
  char buffer[256];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, remainingMs(deadline)) <= 0 || deadline.hasExpired()) return true;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of stream and a read error both end the wait; true means the bytes were written, not
    // that the link was accepted.
    if (n <= 0) return true;
  }
}

}  // namespace

QString instanceChannelFolder() {
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // Qt makes its own runtime folder, of this user and closed to others, when the variable is unset.
  if (runtime.isEmpty()) runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return QDir(runtime).filePath(QStringLiteral("vorlane-hub"));
}

// Unlike in sendToInstance(), `error` must not be null, as the failure paths write to it
// unchecked.
bool ensurePrivateFolder(const QString& folder, QString* error) {
  const QByteArray path = QFile::encodeName(folder);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
    *error = QStringLiteral("cannot create %1: %2").arg(folder, instanceClientErrno());
    return false;
  }
  struct stat st {};
  // lstat() looks at a symbolic link itself, so a link to a folder fails the folder test.
  if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = QStringLiteral("%1 is not a folder").arg(folder);
    return false;
  }
  if (st.st_uid != ::getuid()) {
    *error = QStringLiteral("%1 belongs to another user").arg(folder);
    return false;
  }
  // A folder of mode 0755 gives 055 here and is closed with chmod; 0700 gives 0 and is left alone.
  if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) {
    *error = QStringLiteral("%1 is open to other users").arg(folder);
    return false;
  }
  return true;
}

// The newline counts: a link of 4095 encoded bytes fits, one of 4096 does not.
bool fitsInstanceMessage(const QUrl& link) { return messageOf(link).size() <= kInstanceMessageMaxBytes; }

QString instanceSocketIn(const QString& folder) { return QDir(folder).filePath(QStringLiteral("instance")); }

QString instanceLockIn(const QString& folder) { return QDir(folder).filePath(QStringLiteral("instance.lock")); }

bool instanceListens(const QString& folder) {
  const int fd = connectToInstance(folder);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool instanceLockHeld(const QString& folder) {
  QString why;
  if (!ensurePrivateFolder(folder, &why)) return false;
  const int fd =
      ::open(QFile::encodeName(instanceLockIn(folder)).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // This open has a lock state of its own, so flock() fails against any other holder, even one in
  // this process; a lock won here goes with the close.
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

bool sendToInstance(const QString& folder, const std::vector<QUrl>& links, int timeoutMs, QString* error) {
  std::vector<QByteArray> messages;
  for (const QUrl& link : links) {
    if (!fitsInstanceMessage(link)) {
      if (error) *error = QStringLiteral("a link too long for the running instance");
      return false;
    }
    messages.push_back(messageOf(link));
  }
  if (messages.empty()) messages.push_back(QByteArray("\n"));
  // One deadline covers all messages: if the first takes 300 of 1000 ms, the others share the
  // remaining 700.
  QDeadlineTimer deadline(timeoutMs);
  for (const QByteArray& message : messages) {
    // The instance may hold the lock and not listen yet: it is still starting.
    int fd = -1;
    while ((fd = connectToInstance(folder)) < 0) {
      if (deadline.hasExpired()) {
        if (error) *error = QStringLiteral("the running instance does not answer: %1").arg(instanceClientErrno());
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const bool delivered = deliver(fd, message, deadline, error);
    ::close(fd);
    if (!delivered) return false;
  }
  return true;
}

}  // namespace vorlane::host
