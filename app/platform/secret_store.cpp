#include "app/platform/secret_store.h"

#include <QCoro/QCoroSignal>

#include <qt6keychain/keychain.h>

#include "app/utils/logging.h"

namespace vorlane {

namespace {

Logger& secretStoreLog() { return Logger::get("secret_store"); }

// Runs a keyring job to its end; the job is the caller's to read and delete.
QCoro::Task<> runKeychainJob(QKeychain::Job* job) {
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
}

// The keyring's own words name the failure; they never hold the secret.
std::string keychainFailure(const QKeychain::Job& job) {
  return "keyring error " + std::to_string(static_cast<int>(job.error())) + ": " + job.errorString().toStdString();
}

}  // namespace

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key) {
  const auto it = secrets_.find(key);
  if (it == secrets_.end()) co_return std::nullopt;
  co_return std::optional<QString>(it->second);
}

QCoro::Task<> MemorySecretStore::write(QString key, QString secret) {
  secrets_[key] = std::move(secret);
  co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString key) {
  secrets_.erase(key);
  co_return;
}

KeychainSecretStore::KeychainSecretStore(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
  if (inMemory_.count(key)) co_return co_await memory_.read(key);
  std::unique_ptr<QKeychain::ReadPasswordJob, void (*)(QObject*)> job(new QKeychain::ReadPasswordJob(service_),
                                                                     [](QObject* o) { o->deleteLater(); });
  job->setKey(key);
  co_await runKeychainJob(job.get());
  if (job->error() == QKeychain::NoError) {
    keyringAnswered_ = true;
    co_return std::optional<QString>(job->textData());
  }
  if (job->error() == QKeychain::EntryNotFound) {
    keyringAnswered_ = true;
    co_return std::nullopt;
  }
  keyringAnswered_ = false;
  secretStoreLog().warning("cannot read " + key.toStdString() + " from the keyring (" + keychainFailure(*job) + ")");
  co_return std::nullopt;
}

QCoro::Task<> KeychainSecretStore::write(QString key, QString secret) {
  std::unique_ptr<QKeychain::WritePasswordJob, void (*)(QObject*)> job(new QKeychain::WritePasswordJob(service_),
                                                                      [](QObject* o) { o->deleteLater(); });
  job->setKey(key);
  job->setTextData(secret);
  co_await runKeychainJob(job.get());
  if (job->error() == QKeychain::NoError) {
    keyringAnswered_ = true;
    inMemory_.erase(key);
    co_await memory_.remove(key);
    co_return;
  }
  keyringAnswered_ = false;
  secretStoreLog().warning("the keyring did not take " + key.toStdString() + " (" + keychainFailure(*job) +
                           "); it is kept in memory for this run");
  inMemory_.insert(key);
  co_await memory_.write(key, std::move(secret));
}

QCoro::Task<> KeychainSecretStore::remove(QString key) {
  inMemory_.erase(key);
  co_await memory_.remove(key);
  std::unique_ptr<QKeychain::DeletePasswordJob, void (*)(QObject*)> job(new QKeychain::DeletePasswordJob(service_),
                                                                       [](QObject* o) { o->deleteLater(); });
  job->setKey(key);
  co_await runKeychainJob(job.get());
  if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound) {
    keyringAnswered_ = true;
    co_return;
  }
  keyringAnswered_ = false;
  secretStoreLog().warning("cannot remove " + key.toStdString() + " from the keyring (" + keychainFailure(*job) + ")");
}

}  // namespace vorlane
