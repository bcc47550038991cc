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

#include "host/instance_client.h"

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
  static constexpr qsizetype kMaxMessageBytes = kInstanceMessageMaxBytes;

  // `folder` is this application's folder in the user's runtime folder.
  explicit InstanceChannel(QString folder, QObject* parent = nullptr);
  ~InstanceChannel() override;

  // instanceChannelFolder() and instanceListens() of the client side (host/instance_client.h).
  static QString defaultFolder();
  static bool instanceListens(const QString& folder);

  // The folder this channel claims; a Secondary sends to it with sendToInstance.
  const QString& folder() const { return folder_; }

  // Takes the instance lock or finds its holder; `error` says why the role is Alone.
  Role claim(QString* error = nullptr);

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
