#include "app/platform/rest_identity_service.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <algorithm>
#include <coroutine>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/platform/identity_replies.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"
#include "app/utils/once_gate.h"
#include "app/utils/outside_json.h"
#include "app/utils/qt_awaits.h"

namespace vorlane {

namespace rest_identity {

using Json = nlohmann::ordered_json;

Logger& identityLog() { return Logger::get("identity_service"); }

constexpr int kTransferTimeoutMs = 15'000;
// How the patience for the stored sign-in is spent: a step is what a busy loop can cost it.
constexpr Duration kPatienceStep = std::chrono::milliseconds(50);
const QString kToolkitPath = QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:");
const QString kTokenPath = QStringLiteral("/securetoken.googleapis.com/v1/token");

IdentityError serviceGone() { return IdentityError("app-deleted", "The sign-in service is gone"); }

// Request bodies are made outside the coroutines: g++ 12 fails on braced JSON in a coroutine frame.
Json signUpBody() { return Json{{"returnSecureToken", true}}; }
Json customTokenBody(const QString& token) { return Json{{"token", token.toStdString()}, {"returnSecureToken", true}}; }
Json lookupBody(const std::string& idToken) { return Json{{"idToken", idToken}}; }
QByteArray refreshForm(const QString& refreshToken) {
  return "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(refreshToken);
}

IdentityError unreadableAnswer() {
  return IdentityError("internal-error", "The sign-in service sent an answer that cannot be read");
}

class RestIdentityUser;

}  // namespace rest_identity

using namespace rest_identity;

const QString RestIdentityService::kSecretKey = QStringLiteral("sign-in/current-user");

struct RestIdentityService::Core {
  struct Subscription {
    UserListener listener;
  };

  QUrl base;
  QString apiKey;
  std::shared_ptr<SecretStore> secrets;
  std::shared_ptr<const Clock> clock;
  std::shared_ptr<Delay> delay;
  std::unique_ptr<QNetworkAccessManager> network = std::make_unique<QNetworkAccessManager>();
  std::unique_ptr<QObject> deliveries = std::make_unique<QObject>();  // deliveries die with it
  std::shared_ptr<RestIdentityUser> current;
  bool storedRead = false;    // the secret store answered the read of the stored sign-in
  bool restoredDone = false;  // the user stream has delivered
  std::shared_ptr<OnceGate> restoreGroup = std::make_shared<OnceGate>(OnceGate::Resume::inOpen);
  // The end of the last secret-store call asked for: each call waits for the one before it.
  std::shared_ptr<OnceGate> storeTail;
  std::vector<std::weak_ptr<Subscription>> subscriptions;

  ~Core() {
    // The last owner may be a call resumed by one of its replies: the manager goes once that is done.
    network.release()->deleteLater();
  }

  QUrl url(const QString& path) const {
    QUrl u = base;
    QString basePath = u.path();
    while (basePath.endsWith('/')) basePath.chop(1);
    u.setPath(basePath + path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), apiKey);
    u.setQuery(query);
    return u;
  }

  // Later, on the loop, as a stream delivers: the user as it is now.
  void deliver(const std::weak_ptr<Subscription>& subscription, IdentityUserPtr user) {
    QMetaObject::invokeMethod(
        deliveries.get(),
        [subscription, user] {
          if (const auto s = subscription.lock()) guardedCall("identity user listener", [&] { s->listener(user); });
        },
        Qt::QueuedConnection);
  }
  void publish();
  void setCurrent(std::shared_ptr<RestIdentityUser> user) {
    current = std::move(user);
    if (restoredDone) publish();
  }
};

namespace rest_identity {

class RestIdentityUser final : public IdentityUser, public std::enable_shared_from_this<RestIdentityUser> {
 public:
  using Core = RestIdentityService::Core;

  RestIdentityUser(std::weak_ptr<Core> core, QString uid, bool anonymous, QString refreshToken)
      : core_(std::move(core)), uid_(std::move(uid)), anonymous_(anonymous), refreshToken_(std::move(refreshToken)) {}

  QString uid() const override { return uid_; }
  bool isAnonymous() const override { return anonymous_; }
  QCoro::Task<QString> idToken(bool forceRefresh) override;

  void setTokens(QString idToken, Instant expiresAt) {
    idToken_ = std::move(idToken);
    expiresAt_ = expiresAt;
  }
  // Asks the service for a new ID token; throws IdentityError. A refused refresh signs this user
  // out when it is the current one.
  QCoro::Task<> refresh(std::shared_ptr<Core> core);

  std::string persisted() const {
    return Json{{"uid", uid_.toStdString()}, {"anonymous", anonymous_}, {"refresh_token", refreshToken_.toStdString()}}
        .dump();
  }

 private:
  std::weak_ptr<Core> core_;
  QString uid_;
  bool anonymous_;
  QString refreshToken_;
  QString idToken_;
  Instant expiresAt_;
  std::shared_ptr<OnceGate> pendingRefresh_;
  std::optional<IdentityError> refreshFailure_;
};

QCoro::Task<ServiceReply> postToService(std::shared_ptr<RestIdentityService::Core> core, QString path, QByteArray body,
                                        QByteArray contentType) {
  QNetworkRequest request(core->url(path));
  request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
  request.setTransferTimeout(kTransferTimeoutMs);
  // Tokens travel in the bodies: never resent to wherever a redirect points.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(core->network->post(request, body),
                                                                 [](QNetworkReply* r) { r->deleteLater(); });
  co_await replyFinished(reply.get());
  ServiceReply answer;
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  answer.body = json::parseOrDiscarded(reply->readAll().toStdString());
  if (answer.status == 0) {
    identityLog().warning("sign-in service call " + path.toStdString() + " failed: network error " +
                          std::to_string(static_cast<int>(reply->error())));
  }
  co_return answer;
}

QCoro::Task<ServiceReply> postJson(std::shared_ptr<RestIdentityService::Core> core, QString method, Json body) {
  co_return co_await postToService(std::move(core), kToolkitPath + method, QByteArray::fromStdString(body.dump()),
                                   QByteArray("application/json"));
}

// Secret-store calls run one at a time, in the order they were asked: a removal never overtakes
// the write before it, however long a keyring takes to answer that one.
struct StoreTurn {
  std::shared_ptr<OnceGate> before;
  std::shared_ptr<OnceGate> mine = std::make_shared<OnceGate>(OnceGate::Resume::inOpen);
};

StoreTurn takeStoreTurn(RestIdentityService::Core& core) {
  StoreTurn turn{core.storeTail};
  core.storeTail = turn.mine;
  return turn;
}

// Stores the user's sign-in for the next run. Nobody waits for it: a keyring slow or silent
// holds up no sign-in, and one that refuses leaves the sign-in of this run as it is. A user no
// longer current by its turn is not stored: whoever replaced it stores or removes in turn.
QCoro::Task<> persist(std::shared_ptr<RestIdentityService::Core> core, std::shared_ptr<RestIdentityUser> user) {
  const StoreTurn turn = takeStoreTurn(*core);
  if (turn.before) co_await *turn.before;
  try {
    if (core->current == user) {
      co_await core->secrets->write(RestIdentityService::kSecretKey, QString::fromStdString(user->persisted()));
    }
  } catch (const std::exception& e) {
    identityLog().warning(std::string("the sign-in could not be stored for the next run: ") + e.what());
  }
  turn.mine->open();
}

void persistLater(const std::shared_ptr<RestIdentityService::Core>& core,
                  const std::shared_ptr<RestIdentityUser>& user) {
  launch(persist(core, user), "storing the sign-in");
}

QCoro::Task<> forget(std::shared_ptr<RestIdentityService::Core> core) {
  const StoreTurn turn = takeStoreTurn(*core);
  if (turn.before) co_await *turn.before;
  std::exception_ptr failure;
  try {
    co_await core->secrets->remove(RestIdentityService::kSecretKey);
  } catch (...) {
    failure = std::current_exception();
  }
  turn.mine->open();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<QString> RestIdentityUser::idToken(bool forceRefresh) {
  const auto self = shared_from_this();
  auto core = core_.lock();
  if (!core) throw serviceGone();
  if (!forceRefresh && !idToken_.isEmpty() && core->clock->now() + RestIdentityService::kRefreshMargin < expiresAt_) {
    co_return QString(idToken_);
  }
  co_await refresh(std::move(core));
  co_return QString(idToken_);
}

QCoro::Task<> RestIdentityUser::refresh(std::shared_ptr<Core> core) {
  const auto self = shared_from_this();
  if (pendingRefresh_) {
    // One refresh at a time: later askers take the answer of the one in flight.
    const auto group = pendingRefresh_;
    co_await *group;
    if (refreshFailure_) throw IdentityError(*refreshFailure_);
    co_return;
  }
  const auto group = std::make_shared<OnceGate>(OnceGate::Resume::inOpen);
  pendingRefresh_ = group;
  refreshFailure_.reset();
  const QByteArray form = refreshForm(refreshToken_);
  const ServiceReply reply =
      co_await postToService(core, kTokenPath, form, QByteArray("application/x-www-form-urlencoded"));
  const std::string idToken = textField(reply.body, "id_token");
  const std::string userId = textField(reply.body, "user_id");
  bool store = false;
  bool ended = false;
  if (reply.status / 100 == 2 && !idToken.empty() && (userId.empty() || userId == uid_.toStdString())) {
    setTokens(QString::fromStdString(idToken), tokenExpiry(reply.body, "expires_in", core->clock->now()));
    const std::string rotated = textField(reply.body, "refresh_token");
    if (!rotated.empty() && QString::fromStdString(rotated) != refreshToken_) {
      refreshToken_ = QString::fromStdString(rotated);
      store = core->current == self;
    }
    identityLog().fine("ID token refreshed");
  } else {
    refreshFailure_ = reply.status / 100 == 2 ? unreadableAnswer() : failureOf(reply);
    identityLog().warning("ID token refresh failed: " + refreshFailure_->code());
    if (endsSignIn(refreshFailure_->code()) && core->current == self) {
      // The service will not take this sign-in again: end it, as a sign-out would.
      identityLog().info("sign-in ended by the service");
      core->setCurrent(nullptr);
      ended = true;
    }
  }
  // The askers have their answer before the secret store is touched.
  pendingRefresh_.reset();
  group->open();
  if (store) persistLater(core, self);
  if (ended) launch(forget(core), "forgetting the ended sign-in");
  if (refreshFailure_) throw IdentityError(*refreshFailure_);
}

// A user from a sign-in answer (idToken, refreshToken, expiresIn).
std::shared_ptr<RestIdentityUser> userFromAnswer(const std::shared_ptr<RestIdentityService::Core>& core,
                                                 const Json& body, const QString& uid, bool anonymous) {
  const std::string idToken = textField(body, "idToken");
  const std::string refreshToken = textField(body, "refreshToken");
  if (idToken.empty() || refreshToken.empty() || uid.isEmpty()) throw unreadableAnswer();
  auto user = std::make_shared<RestIdentityUser>(core, uid, anonymous, QString::fromStdString(refreshToken));
  user->setTokens(QString::fromStdString(idToken), tokenExpiry(body, "expiresIn", core->clock->now()));
  return user;
}

IdentityUserPtr finishSignIn(const std::shared_ptr<RestIdentityService::Core>& core,
                             const std::shared_ptr<RestIdentityUser>& user) {
  core->setCurrent(user);
  persistLater(core, user);
  return user;
}

// The user of a stored sign-in record; none when it cannot be read.
std::shared_ptr<RestIdentityUser> userFromRecord(const std::shared_ptr<RestIdentityService::Core>& core,
                                                 const QString& stored) {
  const Json record = json::parseOrDiscarded(stored.toStdString());
  const std::string uid = textField(record, "uid");
  const std::string refreshToken = textField(record, "refresh_token");
  if (uid.empty() || refreshToken.empty() || !record.contains("anonymous") || !record["anonymous"].is_boolean())
    return nullptr;
  return std::make_shared<RestIdentityUser>(core, QString::fromStdString(uid), record["anonymous"].get<bool>(),
                                            QString::fromStdString(refreshToken));
}

void finishRestore(const std::shared_ptr<RestIdentityService::Core>& core) {
  core->restoredDone = true;
  core->publish();
  core->restoreGroup->open();
}

// A stored sign-in read after the start went on without it: an account's still signs in, unless
// one signed in meanwhile. An anonymous one is not worth more than the one that replaced it.
QCoro::Task<> adoptLateSignIn(std::shared_ptr<RestIdentityService::Core> core, std::optional<QString> stored) {
  const auto signedIn = [&core] { return core->current && !core->current->isAnonymous(); };
  const std::shared_ptr<RestIdentityUser> user = stored ? userFromRecord(core, *stored) : nullptr;
  if (!user || user->isAnonymous() || signedIn()) co_return;
  try {
    co_await user->refresh(core);
  } catch (const IdentityError& e) {
    if (endsSignIn(e.code())) {
      identityLog().info("the sign-in read late was ended by the service");
      co_return;
    }
    identityLog().info("sign-in read late, without a token: " + e.code());
  }
  if (signedIn()) co_return;
  identityLog().info("sign-in restored late");
  // Stored again: the sign-in that stood in for it meanwhile wrote over it.
  finishSignIn(core, user);
}

QCoro::Task<> readStoredSignIn(std::shared_ptr<RestIdentityService::Core> core) {
  const std::optional<QString> stored = co_await core->secrets->read(RestIdentityService::kSecretKey);
  core->storedRead = true;
  if (core->restoredDone) {
    co_await adoptLateSignIn(core, stored);
    co_return;
  }
  if (stored) {
    const std::shared_ptr<RestIdentityUser> user = userFromRecord(core, *stored);
    if (!user) {
      identityLog().warning("the stored sign-in cannot be read; starting signed out");
      co_await forget(core);
    } else {
      core->current = user;
      try {
        co_await user->refresh(core);
        identityLog().info("sign-in restored");
      } catch (const IdentityError& e) {
        // Refused: refresh() has already ended the sign-in. Offline: the user stays, and the token
        // is asked for again when it is needed.
        if (!endsSignIn(e.code())) identityLog().info("sign-in restored without a token: " + e.code());
      }
    }
  }
  finishRestore(core);
}

QCoro::Task<> restore(std::shared_ptr<RestIdentityService::Core> core) {
  launch(readStoredSignIn(core), "reading the stored sign-in");
  if (core->storedRead) co_return;
  // A keyring that is slow to answer, or never does, does not hold up the sign-in page. The
  // patience counts only time the loop was free to read the answer: it is spent in short steps,
  // each ended by a turn of the loop, and a step the start-up's own work (the views' loading, the
  // keyring library's) or a stopped process held up counts as one step, not as the time it took.
  const auto patience = std::chrono::duration_cast<Duration>(RestIdentityService::kStoredSignInPatience);
  for (Duration spent{}; spent < patience; spent += kPatienceStep) {
    co_await core->delay->wait(kPatienceStep);
    co_await nextLoopTurn();
    if (core->storedRead || core->restoredDone) co_return;
  }
  identityLog().info("the stored sign-in is not read yet: starting without it");
  finishRestore(core);
}

}  // namespace rest_identity

void RestIdentityService::Core::publish() {
  std::erase_if(subscriptions, [](const auto& s) { return s.expired(); });
  for (const auto& s : subscriptions) deliver(s, current);
}

RestIdentityService::RestIdentityService(QUrl baseUrl, QString apiKey, std::shared_ptr<SecretStore> secrets,
                                         std::shared_ptr<const Clock> clock, std::shared_ptr<Delay> delay)
    : core_(std::make_shared<Core>()) {
  core_->base = std::move(baseUrl);
  core_->apiKey = std::move(apiKey);
  core_->secrets = std::move(secrets);
  core_->clock = std::move(clock);
  core_->delay = delay ? std::move(delay) : std::make_shared<TimerDelay>();
  launch(restore(core_), "restoring the sign-in");
}

RestIdentityService::~RestIdentityService() = default;

std::shared_ptr<void> RestIdentityService::listenUsers(UserListener listener) {
  auto subscription = std::make_shared<Core::Subscription>(Core::Subscription{std::move(listener)});
  core_->subscriptions.push_back(subscription);
  if (core_->restoredDone) core_->deliver(subscription, core_->current);
  return subscription;
}

IdentityUserPtr RestIdentityService::currentUser() const {
  return core_->restoredDone ? IdentityUserPtr(core_->current) : IdentityUserPtr();
}

QCoro::Task<> RestIdentityService::restored() {
  const auto group = core_->restoreGroup;
  co_await *group;
}

QCoro::Task<IdentityUserPtr> RestIdentityService::signInAnonymously() {
  const auto core = core_;
  co_await restored();
  identityLog().fine("signing up anonymously");
  const ServiceReply reply = co_await postJson(core, QString::fromLatin1("signUp"), signUpBody());
  if (reply.status / 100 != 2) throw failureOf(reply);
  auto user = userFromAnswer(core, reply.body, QString::fromStdString(textField(reply.body, "localId")), true);
  co_return finishSignIn(core, user);
}

QCoro::Task<IdentityUserPtr> RestIdentityService::signInWithCustomToken(QString customToken) {
  const auto core = core_;
  co_await restored();
  identityLog().fine("signing in with a custom token");
  const ServiceReply reply =
      co_await postJson(core, QString::fromLatin1("signInWithCustomToken"), customTokenBody(customToken));
  if (reply.status / 100 != 2) throw failureOf(reply);
  // The answer does not name the user: the account lookup does.
  const ServiceReply lookup =
      co_await postJson(core, QString::fromLatin1("lookup"), lookupBody(textField(reply.body, "idToken")));
  if (lookup.status / 100 != 2) throw failureOf(lookup);
  auto user = userFromAnswer(core, reply.body, QString::fromStdString(lookupUid(lookup.body)), false);
  co_return finishSignIn(core, user);
}

QCoro::Task<> RestIdentityService::signOut() {
  const auto core = core_;
  co_await restored();
  identityLog().fine("signing out");
  // Told first, forgotten next: a sign-in that follows at once stores after the removal.
  core->setCurrent(nullptr);
  co_await forget(core);
}

}  // namespace vorlane
