#pragma once

// Where secrets such as the sign-in's refresh token are kept: the desktop keyring, or this run's
// memory where no keyring answers. Never a file in the clear.

#include <QCoro/QCoroTask>
#include <QString>

#include <map>
#include <set>
#include <memory>
#include <optional>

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

// The desktop keyring through QtKeychain, under one service name. A secret the keyring does not
// take (none running, locked, refused) stays in memory for this run instead; the plain-file
// fallback of QtKeychain is never used.
class KeychainSecretStore final : public SecretStore {
 public:
  explicit KeychainSecretStore(QString service = QStringLiteral("Vorlane Hub"));

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString secret) override;
  QCoro::Task<> remove(QString key) override;

  // Whether the last keyring call was answered; false once a secret went to memory instead.
  bool keyringAnswered() const { return keyringAnswered_; }

 private:
  QString service_;
  MemorySecretStore memory_;
  std::set<QString> inMemory_;  // keys whose secret lives in memory_ this run
  bool keyringAnswered_ = true;
};

}  // namespace vorlane
