#pragma once
// The developer tab: the sign-in state, the payment-mode and simulation switches, and the copy of
// the signed-in user's ID token. The token stays in this object: it is never a property, never
// logged, and reaches only the clipboard.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQuickItem>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/ui/common/view_models/container_view_model.h"

namespace vorlane {

class Clipboard;
class Delay;
class IdentityUser;

// How long a copied token may stay on the clipboard.
inline constexpr std::chrono::seconds kCopiedTokenLifetime{60};

// Clears the clipboard after kCopiedTokenLifetime if it still holds `token`.
QCoro::Task<> clearCopiedTokenLater(std::shared_ptr<Clipboard> clipboard, std::shared_ptr<Delay> delay, QString token);

// The tab's kinds, on a base of its own so that the snapshot before it can name them
// (`DevTabKinds.Requesting` in QML: QML tooling of Qt 6.4 finds no enum of a base through the model).
class DevTabKinds : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the kinds of the developer tab")

 public:
  // The ID token the page copies: asked for, come, or its request failed.
  enum class TokenStatus { Requesting, Received, Failed };
  Q_ENUM(TokenStatus)

  using ContainerViewModel::ContainerViewModel;
};

// What the tab shows; never the token.
struct DevTabView {
  Q_GADGET
  QML_VALUE_TYPE(devTabView)
  Q_PROPERTY(bool loggedIn MEMBER loggedIn)
  // The sign-in state's name, shown outside loggedIn.
  Q_PROPERTY(QString authStateName MEMBER authStateName)
  // A DevTabKinds::TokenStatus, as an int (see contentDisplayType.kind).
  Q_PROPERTY(int tokenStatus READ tokenStatusValue)
  Q_PROPERTY(QString hubVersion MEMBER hubVersion)
  // The account's own flag: the simulation does not change it.
  Q_PROPERTY(bool ownSuperCreator MEMBER ownSuperCreator)
  Q_PROPERTY(bool forceStripeLivemode MEMBER forceStripeLivemode)
  Q_PROPERTY(bool simulateNonSuperCreator MEMBER simulateNonSuperCreator)

 public:
  bool loggedIn = false;
  QString authStateName;
  DevTabKinds::TokenStatus tokenStatus = DevTabKinds::TokenStatus::Requesting;
  QString hubVersion;
  bool ownSuperCreator = false;
  bool forceStripeLivemode = false;
  bool simulateNonSuperCreator = false;
  int tokenStatusValue() const { return static_cast<int>(tokenStatus); }
  bool operator==(const DevTabView&) const = default;
};

class DevTabModel : public DevTabKinds {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::DevTabView state READ state NOTIFY stateChanged)

 public:
  explicit DevTabModel(QObject* parent = nullptr);
  ~DevTabModel() override;

  const DevTabView& state() const { return state_; }

  // Stored, then the account is loaded again; only for an account that is itself a super creator.
  Q_INVOKABLE void setForceStripeLivemode(bool on);
  Q_INVOKABLE void setSimulateNonSuperCreator(bool on);
  // Puts the token on the clipboard as a secret and says so in a toast over `context`.
  Q_INVOKABLE void copyToken(QQuickItem* context);

 signals:
  void stateChanged();

 private:
  void attach(state::Container& container) override;
  void update();
  void publish();
  // `request` is stale once the page goes or another sign-in state asks anew.
  QCoro::Task<> requestToken(std::shared_ptr<IdentityUser> user, state::WorkGuard request);

  std::vector<state::Subscription> subscriptions_;
  std::shared_ptr<IdentityUser> tokenUser_;
  std::optional<QString> token_;
  state::WorkTurns tokenRequests_;
  TokenStatus tokenStatus_ = TokenStatus::Requesting;
  QString hubVersion_;
  DevTabView state_;
};

}  // namespace vorlane
