#pragma once

// Where secrets such as the sign-in's refresh token are kept: the desktop keyring, or this run's
// memory where no keyring answers. Never a file in the clear.

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "app/platform/keyring_jobs.h"

namespace vorlane {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The secret kept under `key`, or nothing.
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  virtual QCoro::Task<> write(QString key, QString secret) = 0;
  virtual QCoro::Task<> remove(QString key) = 0;
};

// Secrets for this run only.
class MemorySecretStore final : public SecretStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString secret) override;
  QCoro::Task<> remove(QString key) override;

 private:
  std::map<QString, QString> secrets_;
};

// How long a keyring call may go unanswered before the store goes on without it: a keyring that
// starts or unlocks on a busy machine can take seconds, and a sign-in it lost would be asked again.
inline constexpr std::chrono::milliseconds kKeyringAnswerLimit{10000};

// The desktop keyring through QtKeychain (app/platform/keyring_jobs.h), under one service name. A
// secret the keyring does not take (none running, locked, refused, or no answer within the limit)
// stays in memory for this run instead; the plain-file fallback of QtKeychain is never used. While
// a call the keyring left unanswered is still out, later calls do not wait on the keyring; once it
// answers, the last write or removal of each key made meanwhile is handed to it, so that a
// sign-out is not undone by a late write.
class KeychainSecretStore final : public SecretStore {
 public:
  explicit KeychainSecretStore(QString service = QStringLiteral("Vorlane Hub"),
                               std::chrono::milliseconds answerLimit = kKeyringAnswerLimit);

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString secret) override;
  QCoro::Task<> remove(QString key) override;

  // Whether the last keyring call was answered; false once a secret went to memory instead.
  bool keyringAnswered() const { return keyringAnswered_; }

  // What is owed to a keyring that has not answered yet: per key, the secret to write, or none to
  // remove it. Shared with the call still out, which may outlive the store.
  struct Backlog {
    bool waiting = false;
    std::map<QString, std::optional<QString>> owed;
  };

 private:
  // Makes the call; none when the keyring did not answer within the limit (the call is then left to
  // end on its own, and settles the backlog when it does). The call is a named value of the caller:
  // g++ 12 destroys a braced temporary passed to an awaited coroutine twice.
  QCoro::Task<std::optional<KeyringAnswer>> run(const KeyringCall& call);
  void owe(const QString& key, std::optional<QString> secret);

  QString service_;
  std::chrono::milliseconds answerLimit_;
  MemorySecretStore memory_;
  std::set<QString> inMemory_;  // keys whose secret lives in memory_ this run
  bool keyringAnswered_ = true;
  std::shared_ptr<Backlog> backlog_ = std::make_shared<Backlog>();
};

}  // namespace vorlane
