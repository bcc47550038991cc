#include "app/platform/secret_store.h"

#include <QCoro/QCoroSignal>

#include <qt6keychain/keychain.h>

#include "app/utils/logging.h"

namespace vorlane {

namespace secret_store {
namespace {

Logger& log() { return Logger::get("secret_store"); }

// The keyring's own words name the failure; they never hold the secret.
std::string keychainFailure(const QKeychain::Job& job) {
  return "keyring error " + std::to_string(static_cast<int>(job.error())) + ": " + job.errorString().toStdString();
}

// Hands a keyring that answered late what it was owed meanwhile; nobody waits for these jobs.
void settleBacklog(const QString& service, KeychainSecretStore::Backlog& backlog) {
  backlog.waiting = false;
  for (auto& [key, secret] : backlog.owed) {
    QKeychain::Job* job = nullptr;
    if (secret) {
      auto* write = new QKeychain::WritePasswordJob(service);
      write->setTextData(*secret);
      job = write;
    } else {
      job = new QKeychain::DeletePasswordJob(service);
    }
    job->setKey(key);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
  }
  backlog.owed.clear();
}

template <typename J>
std::unique_ptr<J, void (*)(QObject*)> makeJob(const QString& service, const QString& key) {
  std::unique_ptr<J, void (*)(QObject*)> job(new J(service), [](QObject* o) { o->deleteLater(); });
  job->setKey(key);
  return job;
}

}  // namespace
}  // namespace secret_store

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

KeychainSecretStore::KeychainSecretStore(QString service, std::chrono::milliseconds answerLimit)
    : service_(std::move(service)), answerLimit_(answerLimit) {}

QCoro::Task<bool> KeychainSecretStore::run(QKeychain::Job* job) {
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  job->start();
  const auto finished = co_await qCoro(job, &QKeychain::Job::finished, answerLimit_);
  if (finished) co_return true;
  // A keyring present but silent (or a bus started on demand that never gets one) would hold the
  // sign-in for good. The job cannot be taken back: it ends on its own, and then gets what was
  // owed meanwhile.
  keyringAnswered_ = false;
  backlog_->waiting = true;
  QObject::connect(job, &QKeychain::Job::finished, job, [job, service = service_, backlog = backlog_] {
    secret_store::log().info("the keyring answered late (" + secret_store::keychainFailure(*job) + ")");
    job->deleteLater();
    secret_store::settleBacklog(service, *backlog);
  });
  co_return false;
}

void KeychainSecretStore::owe(const QString& key, std::optional<QString> secret) {
  backlog_->owed[key] = std::move(secret);
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
  if (inMemory_.count(key)) co_return co_await memory_.read(key);
  const std::string what = key.toStdString();
  if (backlog_->waiting) {
    secret_store::log().warning("the keyring has not answered yet: going on without a stored " + what);
    co_return std::nullopt;
  }
  auto job = secret_store::makeJob<QKeychain::ReadPasswordJob>(service_, key);
  if (!co_await run(job.get())) {
    job.release();
    secret_store::log().warning("the keyring gave no answer within " + std::to_string(answerLimit_.count()) +
                                " ms: going on without a stored " + what);
    co_return std::nullopt;
  }
  if (job->error() == QKeychain::NoError) {
    keyringAnswered_ = true;
    co_return std::optional<QString>(job->textData());
  }
  if (job->error() == QKeychain::EntryNotFound) {
    keyringAnswered_ = true;
    co_return std::nullopt;
  }
  keyringAnswered_ = false;
  secret_store::log().warning("cannot read " + what + " from the keyring (" + secret_store::keychainFailure(*job) +
                              ")");
  co_return std::nullopt;
}

QCoro::Task<> KeychainSecretStore::write(QString key, QString secret) {
  const std::string what = key.toStdString();
  if (backlog_->waiting) {
    keyringAnswered_ = false;
    secret_store::log().warning("the keyring has not answered yet: " + what + " is kept in memory for this run");
    owe(key, secret);
  } else {
    auto job = secret_store::makeJob<QKeychain::WritePasswordJob>(service_, key);
    job->setTextData(secret);
    if (!co_await run(job.get())) {
      job.release();
      secret_store::log().warning("the keyring gave no answer within " + std::to_string(answerLimit_.count()) +
                                  " ms: " + what + " is kept in memory for this run");
    } else if (job->error() == QKeychain::NoError) {
      keyringAnswered_ = true;
      inMemory_.erase(key);
      co_await memory_.remove(key);
      co_return;
    } else {
      keyringAnswered_ = false;
      secret_store::log().warning("the keyring did not take " + what + " (" + secret_store::keychainFailure(*job) +
                                  "); it is kept in memory for this run");
    }
  }
  inMemory_.insert(key);
  co_await memory_.write(key, std::move(secret));
}

QCoro::Task<> KeychainSecretStore::remove(QString key) {
  inMemory_.erase(key);
  co_await memory_.remove(key);
  const std::string what = key.toStdString();
  if (backlog_->waiting) {
    keyringAnswered_ = false;
    secret_store::log().warning("the keyring has not answered yet: " + what + " is removed from it once it does");
    owe(key, std::nullopt);
    co_return;
  }
  auto job = secret_store::makeJob<QKeychain::DeletePasswordJob>(service_, key);
  if (!co_await run(job.get())) {
    job.release();
    secret_store::log().warning("the keyring gave no answer within " + std::to_string(answerLimit_.count()) +
                                " ms to the removal of " + what);
    co_return;
  }
  if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound) {
    keyringAnswered_ = true;
    co_return;
  }
  keyringAnswered_ = false;
  secret_store::log().warning("cannot remove " + what + " from the keyring (" + secret_store::keychainFailure(*job) +
                              ")");
}

}  // namespace vorlane
