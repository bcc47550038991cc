/*
 * Keeps secrets in the desktop keyring and falls back to a map in memory when the keyring refuses
 * a write or stays silent. The keyring store's read, write and remove go through run(), which
 * turns a callback into an awaitable answer with a time limit. A call that passes the limit stays
 * out and marks the shared backlog as waiting; until it answers, writes and removals are only
 * noted there, and settleBacklog() then sends them on. The set of keys held in memory decides
 * whether a read asks the keyring at all.
 */
#include "app/platform/secret_store.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QPointer>

#include "app/utils/library_on_first_use.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace secret_store {
namespace {

Logger& log() { return Logger::get("secret_store"); }

// The keyring's own words name the failure; they never hold the secret.
std::string keychainFailure(const KeyringAnswer& answer) {
  return "keyring error " + std::to_string(answer.error) + ": " + answer.errorString.toStdString();
}

// Starts a call on the keyring; a keyring object that cannot be opened answers at once as a
// keyring that is not there.
void start(const KeyringCall& call, std::function<void(const KeyringAnswer&)> answered) {
  // Null, with the reason said once on stderr, when the object cannot be opened.
  static const auto keyring = LibraryOnFirstUse::entryBesideThisCode<KeyringStart>(
      QStringLiteral("libvorlane_keyring_jobs.so"), "the keyring calls", kKeyringStart);
  if (keyring) return keyring(call, std::move(answered));
  KeyringAnswer none;
  none.error = KeyringAnswer::kNoBackendAvailable;
  none.errorString = QStringLiteral("the keyring object could not be loaded");
  // This answers before start() returns, so a caller must be ready for its callback to run inside
  // the call.
  answered(none);
}

// Hands a keyring that answered late what it was owed meanwhile; nobody waits for these calls.
void settleBacklog(const QString& service, KeychainSecretStore::Backlog& backlog) {
  // Cleared before the hand-over, so that later calls go to the keyring directly again instead of
  // adding to a backlog nobody would settle.
  backlog.waiting = false;
  for (auto& [key, secret] : backlog.owed) {
    KeyringCall call;
    call.kind = secret ? KeyringCall::Kind::Write : KeyringCall::Kind::Remove;
    call.service = service;
    call.key = key;
    if (secret) call.secret = *secret;
    // The answer is dropped. A write refused here is not lost to this run, since write() also put
    // the secret in memory and its key stays marked as held there.
    start(call, [](const KeyringAnswer&) {});
  }
  backlog.owed.clear();
}

}  // namespace

// One call's answer, signalled when it comes, so that the store can await it with a limit.
class KeyringCallWait : public QObject {
  Q_OBJECT
 public:
  // Set before the signal is emitted; still empty after the wait means that the limit passed.
  std::optional<KeyringAnswer> answer;
 signals:
  void answered();
};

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

QCoro::Task<std::optional<KeyringAnswer>> KeychainSecretStore::run(const KeyringCall& call) {
  // Deleted through the event loop, because the coroutine can resume, and finish, inside this
  // object's own signal.
  std::unique_ptr<secret_store::KeyringCallWait, void (*)(QObject*)> wait(new secret_store::KeyringCallWait,
                                                                          [](QObject* o) { o->deleteLater(); });
  // The guarded pointer turns an answer that comes after the wait object is gone into a no-op.
  secret_store::start(call, [wait = QPointer<secret_store::KeyringCallWait>(wait.get())](const KeyringAnswer& answer) {
    if (!wait) return;
    wait->answer = answer;
    emit wait->answered();
  });
  // An answer given inside start() has already emitted its signal, so awaiting it now would sit
  // out the whole limit, 10000 ms by default.
  if (!wait->answer) co_await qCoro(wait.get(), &secret_store::KeyringCallWait::answered, answerLimit_);
  if (wait->answer) co_return wait->answer;
  // A keyring present but silent (or a bus started on demand that never gets one) would hold the
  // sign-in for good. The call cannot be taken back: it ends on its own, and then gets what was
  // owed meanwhile.
  keyringAnswered_ = false;
  backlog_->waiting = true;
  // Ownership passes from this coroutine to the connection below, which deletes the object once
  // the late answer is in. The lambda holds the service name and the backlog themselves, not the
  // store, which may be gone by then.
  secret_store::KeyringCallWait* late = wait.release();
  QObject::connect(
      late, &secret_store::KeyringCallWait::answered, late, [late, service = service_, backlog = backlog_] {
        secret_store::log().info("the keyring answered late (" + secret_store::keychainFailure(*late->answer) + ")");
        late->deleteLater();
        secret_store::settleBacklog(service, *backlog);
      });
  co_return std::nullopt;
}

// Only the last wish per key survives: a write of a key followed by its removal leaves one entry
// without a secret, so a single removal is sent.
void KeychainSecretStore::owe(const QString& key, std::optional<QString> secret) {
  backlog_->owed[key] = std::move(secret);
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
  // Memory goes first, since the keyring may still hold an older secret under a key whose newer
  // one it did not take.
  if (inMemory_.count(key)) co_return co_await memory_.read(key);
  const std::string what = key.toStdString();
  // Without this check each further read would wait out the full limit again behind the silent
  // call.
  if (backlog_->waiting) {
    secret_store::log().warning("the keyring has not answered yet: going on without a stored " + what);
    co_return std::nullopt;
  }
  const KeyringCall call{KeyringCall::Kind::Read, service_, key, {}};
  const std::optional<KeyringAnswer> answer = co_await run(call);
  if (!answer) {
    secret_store::log().warning("the keyring gave no answer within " + std::to_string(answerLimit_.count()) +
                                " ms: going on without a stored " + what);
    co_return std::nullopt;
  }
  if (answer->error == KeyringAnswer::kNoError) {
    keyringAnswered_ = true;
    co_return std::optional<QString>(answer->secret);
  }
  // A missing entry is a proper answer from a working keyring, so it counts as answered and logs
  // no warning.
  if (answer->error == KeyringAnswer::kEntryNotFound) {
    keyringAnswered_ = true;
    co_return std::nullopt;
  }
  keyringAnswered_ = false;
  secret_store::log().warning("cannot read " + what + " from the keyring (" + secret_store::keychainFailure(*answer) +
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
    const KeyringCall call{KeyringCall::Kind::Write, service_, key, secret};
    const std::optional<KeyringAnswer> answer = co_await run(call);
    // Nothing is owed here, as this very write is still out and may yet reach the keyring; the
    // copy in memory serves reads meanwhile.
    if (!answer) {
      secret_store::log().warning("the keyring gave no answer within " + std::to_string(answerLimit_.count()) +
                                  " ms: " + what + " is kept in memory for this run");
    } else if (answer->error == KeyringAnswer::kNoError) {
      keyringAnswered_ = true;
      // An earlier copy in memory must go once the keyring has the new secret, or read() would
      // keep returning the old one.
      inMemory_.erase(key);
      co_await memory_.remove(key);
      co_return;
    } else {
      keyringAnswered_ = false;
      secret_store::log().warning("the keyring did not take " + what + " (" + secret_store::keychainFailure(*answer) +
                                  "); it is kept in memory for this run");
    }
  }
  // Reached by each path on which the keyring did not confirm the write.
  inMemory_.insert(key);
  co_await memory_.write(key, std::move(secret));
}

QCoro::Task<> KeychainSecretStore::remove(QString key) {
  // Memory is cleared before the keyring is asked, so the secret is gone from there even if that
  // call fails or times out.
  inMemory_.erase(key);
  co_await memory_.remove(key);
  const std::string what = key.toStdString();
  if (backlog_->waiting) {
    keyringAnswered_ = false;
    secret_store::log().warning("the keyring has not answered yet: " + what + " is removed from it once it does");
    owe(key, std::nullopt);
    co_return;
  }
  const KeyringCall call{KeyringCall::Kind::Remove, service_, key, {}};
  const std::optional<KeyringAnswer> answer = co_await run(call);
  if (!answer) {
    secret_store::log().warning("the keyring gave no answer within " + std::to_string(answerLimit_.count()) +
                                " ms to the removal of " + what);
    co_return;
  }
  if (answer->error == KeyringAnswer::kNoError || answer->error == KeyringAnswer::kEntryNotFound) {
    keyringAnswered_ = true;
    co_return;
  }
  keyringAnswered_ = false;
  secret_store::log().warning("cannot remove " + what + " from the keyring (" + secret_store::keychainFailure(*answer) +
                              ")");
}

}  // namespace vorlane

#include "secret_store.moc"
