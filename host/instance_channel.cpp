#include "host/instance_channel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/platform/command_line_links.h"

namespace vorlane::host {

namespace {

void instanceChannelWarn(const QString& text) { std::fprintf(stderr, "vorlane-hub: %s\n", qPrintable(text)); }

// A folder of this user alone, made if missing; a link, another owner or a folder others can
// enter is refused (one it owns is closed to others).
bool ensurePrivateFolder(const QString& folder, QString* error) {
  const QByteArray path = QFile::encodeName(folder);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
    *error = QStringLiteral("cannot create %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = QStringLiteral("%1 is not a folder").arg(folder);
    return false;
  }
  if (st.st_uid != ::getuid()) {
    *error = QStringLiteral("%1 belongs to another user").arg(folder);
    return false;
  }
  if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) {
    *error = QStringLiteral("%1 is open to other users").arg(folder);
    return false;
  }
  return true;
}

QString instanceSocketIn(const QString& folder) { return QDir(folder).filePath(QStringLiteral("instance")); }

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
    QFile::remove(socketPath());
  }
  if (lockFd_ >= 0) ::close(lockFd_);
}

QString InstanceChannel::defaultFolder() {
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // Qt makes its own runtime folder, of this user and closed to others, when the variable is unset.
  if (runtime.isEmpty()) runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return QDir(runtime).filePath(QStringLiteral("vorlane-hub"));
}

bool InstanceChannel::instanceListens(const QString& folder) {
  const QByteArray path = QFile::encodeName(instanceSocketIn(folder));
  sockaddr_un address{};
  if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool listens = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return listens;
}

QString InstanceChannel::socketPath() const { return instanceSocketIn(folder_); }

InstanceChannel::Role InstanceChannel::claim(QString* error) {
  QString why;
  if (folder_.isEmpty()) why = QStringLiteral("no runtime folder");
  if (why.isEmpty()) ensurePrivateFolder(folder_, &why);
  if (why.isEmpty() && QFile::encodeName(socketPath()).size() >= static_cast<int>(sizeof(sockaddr_un::sun_path))) {
    why = QStringLiteral("the runtime folder's path is too long for a socket");
  }
  if (!why.isEmpty()) {
    if (error) *error = why;
    return Role::Alone;
  }
  const QByteArray lockPath = QFile::encodeName(QDir(folder_).filePath(QStringLiteral("instance.lock")));
  lockFd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) {
    if (error) *error = QStringLiteral("cannot open the instance lock: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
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

bool InstanceChannel::send(const std::vector<QUrl>& links, int timeoutMs, QString* error) {
  std::vector<QByteArray> messages;
  for (const QUrl& link : links) messages.push_back(link.toEncoded() + '\n');
  if (messages.empty()) messages.push_back(QByteArray("\n"));
  QDeadlineTimer deadline(timeoutMs);
  for (const QByteArray& message : messages) {
    if (message.size() > kMaxMessageBytes) {
      instanceChannelWarn(QStringLiteral("--open-url: link too long: %1").arg(QString::fromUtf8(message.left(80))));
      continue;
    }
    QLocalSocket socket;
    // The instance may hold the lock and not listen yet: it is still starting.
    for (;;) {
      socket.connectToServer(socketPath());
      if (socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) break;
      if (deadline.hasExpired()) {
        if (error) *error = QStringLiteral("the running instance does not answer: %1").arg(socket.errorString());
        return false;
      }
      QThread::msleep(50);
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
      if (error) *error = QStringLiteral("the running instance did not take the message: %1").arg(socket.errorString());
      return false;
    }
    // The instance closes once it has read the message.
    if (socket.state() != QLocalSocket::UnconnectedState) {
      socket.waitForDisconnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
  }
  return true;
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
    socket->setReadBufferSize(kMaxMessageBytes + 1);
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, [socket] {
      instanceChannelWarn(QStringLiteral("dropped an instance message that did not end in time"));
      socket->abort();
      socket->deleteLater();
    });
    timeout->start(2000);
    auto done = std::make_shared<bool>(false);
    auto read = [this, socket, done] {
      if (*done) return;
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
    read();
  }
}

}  // namespace vorlane::host
