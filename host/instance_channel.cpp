/*
 * Runs the receiving end of a local socket through which later starts reach the running instance.
 * claim() has to come first, as it takes the lock and opens the server that serve() connects to;
 * serve() keeps the two callbacks, and accept() then gives each peer of the same user a time limit
 * and a reader. A connection carries one message ended by a newline, and the event loop drives the
 * reading, so waiting for a peer blocks nothing.
 */
#include "host/instance_channel.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/platform/command_line_links.h"
#include "host/instance_client.h"

namespace vorlane::host {

namespace {

void instanceChannelWarn(const QString& text) { std::fprintf(stderr, "vorlane-hub: %s\n", qPrintable(text)); }

// Asks the kernel for the peer's credentials instead of relying on anything the peer sends; when
// they cannot be read, the peer counts as a stranger.
bool instanceChannelPeerIsThisUser(qintptr fd) {
  struct ucred cred {};
  socklen_t length = sizeof cred;
  if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
  return cred.uid == ::getuid();
}

}  // namespace

InstanceChannel::InstanceChannel(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

InstanceChannel::~InstanceChannel() {
  if (server_) {
    server_->close();
    // The socket file goes while the lock is still held: once the lock is free, a new start may
    // have put its own socket at this path.
    QFile::remove(socketPath());
  }
  if (lockFd_ >= 0) ::close(lockFd_);
}

QString InstanceChannel::defaultFolder() { return instanceChannelFolder(); }

bool InstanceChannel::instanceListens(const QString& folder) { return host::instanceListens(folder); }

QString InstanceChannel::socketPath() const { return instanceSocketIn(folder_); }

InstanceChannel::Role InstanceChannel::claim(QString* error) {
  QString why;
  if (folder_.isEmpty()) why = QStringLiteral("no runtime folder");
  if (why.isEmpty()) ensurePrivateFolder(folder_, &why);
  // On Linux sun_path has 108 bytes, so an encoded path of 107 passes and leaves one for the
  // closing zero, while 108 is refused.
  if (why.isEmpty() && QFile::encodeName(socketPath()).size() >= static_cast<int>(sizeof(sockaddr_un::sun_path))) {
    why = QStringLiteral("the runtime folder's path is too long for a socket");
  }
  if (!why.isEmpty()) {
    if (error) *error = why;
    return Role::Alone;
  }
  const QByteArray lockPath = QFile::encodeName(instanceLockIn(folder_));
  // O_CLOEXEC keeps the descriptor out of programs started from here; one that inherited it would
  // keep the lock after this process ended.
  lockFd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) {
    if (error)
      *error = QStringLiteral("cannot open the instance lock: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return Role::Alone;
  }
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lockFd_);
    lockFd_ = -1;
    return Role::Secondary;
  }
  // The lock is ours, so a socket there was left by an instance that ended.
  QLocalServer::removeServer(socketPath());
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(socketPath())) {
    if (error) *error = QStringLiteral("cannot listen on %1: %2").arg(socketPath(), server_->errorString());
    delete server_;
    server_ = nullptr;
    return Role::Alone;
  }
  return Role::Primary;
}

void InstanceChannel::serve(std::function<void(const QUrl&)> onLink, std::function<void()> onRaise) {
  onLink_ = std::move(onLink);
  onRaise_ = std::move(onRaise);
  if (!server_) return;
  connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::accept);
  // Peers that came while the window was being set up.
  if (server_->hasPendingConnections()) QTimer::singleShot(0, this, &InstanceChannel::accept);
}

void InstanceChannel::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    socket->setParent(this);
    if (!instanceChannelPeerIsThisUser(socket->socketDescriptor())) {
      instanceChannelWarn(QStringLiteral("refused an instance message from another user"));
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // One byte over the limit is enough to tell 4096 bytes that may still get their newline from a
    // message that is too long, and it bounds what is buffered for a peer.
    socket->setReadBufferSize(kMaxMessageBytes + 1);
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, [socket] {
      instanceChannelWarn(QStringLiteral("dropped an instance message that did not end in time"));
      socket->abort();
      socket->deleteLater();
    });
    timeout->start(2000);
    // Shared by the copies of the reader in both connections below: disconnectFromServer() can
    // emit disconnected at once and enter the reader again, which must not hand the link on twice.
    auto done = std::make_shared<bool>(false);
    auto read = [this, socket, done] {
      if (*done) return;
      // Peeking leaves the bytes in place, so a message that comes in pieces is searched from its
      // start each time.
      const QByteArray pending = socket->peek(kMaxMessageBytes + 1);
      const qsizetype end = pending.indexOf('\n');
      if (end < 0) {
        if (pending.size() > kMaxMessageBytes) {
          *done = true;
          instanceChannelWarn(QStringLiteral("dropped an instance message over %1 bytes").arg(kMaxMessageBytes));
          socket->abort();
          socket->deleteLater();
        }
        return;
      }
      *done = true;
      const QString text = QString::fromUtf8(pending.left(end));
      socket->disconnectFromServer();
      socket->deleteLater();
      if (onRaise_) onRaise_();
      if (text.isEmpty()) return;
      const CommandLineLinks checked = linksFromArguments({QStringLiteral("--open-url"), text});
      for (const std::string& e : checked.errors) instanceChannelWarn(QString::fromStdString(e));
      for (const QUrl& url : checked.links) {
        if (onLink_) onLink_(url);
      }
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    connect(socket, &QLocalSocket::disconnected, this, [read, socket, done] {
      read();
      // A peer that went before ending its message is forgotten.
      if (!*done) {
        *done = true;
        socket->deleteLater();
      }
    });
    // Bytes that came before readyRead was connected may bring no further signal.
    read();
  }
}

}  // namespace vorlane::host
