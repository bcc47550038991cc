#pragma once

// One instance per user: the first start holds a lock in the user's runtime folder and listens on
// a local socket beside it; a later start hands the running one its links and a raise request,
// then ends. A socket left by a killed instance is taken over, as the lock went with its holder.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

namespace vorlane::host {

class InstanceChannel final : public QObject {
  Q_OBJECT
 public:
  enum class Role {
    Primary,    // this process is the instance: it listens
    Secondary,  // another instance runs: send to it
    Alone,      // no usable runtime folder: run without the channel
  };
  // A message is one link: longer ones are refused whole.
  static constexpr qsizetype kMaxMessageBytes = 4096;

  // `folder` is this application's folder in the user's runtime folder.
  explicit InstanceChannel(QString folder, QObject* parent = nullptr);
  ~InstanceChannel() override;

  // $XDG_RUNTIME_DIR/vorlane-hub, or inside Qt's private runtime folder when the variable is unset.
  static QString defaultFolder();

  // Whether an instance listens in `folder`: a plain connection, which a start can try before it
  // builds its application; the instance forgets a peer that goes without a message.
  static bool instanceListens(const QString& folder);

  // Takes the instance lock or finds its holder; `error` says why the role is Alone.
  Role claim(QString* error = nullptr);

  // Secondary: one message a link, or one raise request without a link; waits up to `timeoutMs`
  // for a starting instance to listen. False with `error` when the instance cannot be reached.
  bool send(const std::vector<QUrl>& links, int timeoutMs, QString* error = nullptr);

  // Primary: each message from a peer of this user raises the window; a valid link in it is
  // handed on. Other messages and peers are refused and named on stderr.
  void serve(std::function<void(const QUrl&)> onLink, std::function<void()> onRaise);

  QString socketPath() const;

 private:
  void accept();

  QString folder_;
  int lockFd_ = -1;
  QLocalServer* server_ = nullptr;
  std::function<void(const QUrl&)> onLink_;
  std::function<void()> onRaise_;
};

}  // namespace vorlane::host
