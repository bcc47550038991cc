#pragma once
// The developer tab: the sign-in state, the payment-mode and simulation switches, and the copy of
// the signed-in user's ID token. The token stays in this object: it is never a property, never
// logged, and reaches only the clipboard.

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/ui/common/container_view_model.h"

namespace vorlane {

class Clipboard;
class Delay;
class IdentityUser;

// How long a copied token may stay on the clipboard.
inline constexpr std::chrono::seconds kCopiedTokenLifetime{60};

// Clears the clipboard after kCopiedTokenLifetime if it still holds `token`.
QCoro::Task<> clearCopiedTokenLater(std::shared_ptr<Clipboard> clipboard, std::shared_ptr<Delay> delay, QString token);

class DevTabModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY changed)
  // The sign-in state's name, shown outside loggedIn.
  Q_PROPERTY(QString authStateName READ authStateName NOTIFY changed)
  Q_PROPERTY(TokenStatus tokenStatus READ tokenStatus NOTIFY changed)
  Q_PROPERTY(QString hubVersion READ hubVersion NOTIFY changed)
  // The account's own flag: the simulation does not change it.
  Q_PROPERTY(bool ownSuperCreator READ ownSuperCreator NOTIFY changed)
  Q_PROPERTY(bool forceStripeLivemode READ forceStripeLivemode NOTIFY changed)
  Q_PROPERTY(bool simulateNonSuperCreator READ simulateNonSuperCreator NOTIFY changed)

 public:
  // The ID token the page copies: asked for, come, or its request failed.
  enum class TokenStatus { Requesting, Received, Failed };
  Q_ENUM(TokenStatus)

  explicit DevTabModel(QObject* parent = nullptr);
  ~DevTabModel() override;

  bool loggedIn() const { return loggedIn_; }
  QString authStateName() const { return authStateName_; }
  TokenStatus tokenStatus() const { return tokenStatus_; }
  QString hubVersion() const { return hubVersion_; }
  bool ownSuperCreator() const { return ownSuperCreator_; }
  bool forceStripeLivemode() const { return forceStripeLivemode_; }
  bool simulateNonSuperCreator() const { return simulateNonSuperCreator_; }

  // Stored, then the account is loaded again; only for an account that is itself a super creator.
  Q_INVOKABLE void setForceStripeLivemode(bool on);
  Q_INVOKABLE void setSimulateNonSuperCreator(bool on);
  // Puts the token on the clipboard as a secret and says so in a toast over `context`.
  Q_INVOKABLE void copyToken(QQuickItem* context);

 signals:
  void changed();

 private:
  void attach(state::Container& container) override;
  void update();
  QCoro::Task<> requestToken(std::shared_ptr<IdentityUser> user, int generation);

  std::vector<state::Subscription> subscriptions_;
  std::shared_ptr<IdentityUser> tokenUser_;
  std::optional<QString> token_;
  int generation_ = 0;
  bool loggedIn_ = false;
  QString authStateName_;
  TokenStatus tokenStatus_ = TokenStatus::Requesting;
  QString hubVersion_;
  bool ownSuperCreator_ = false;
  bool forceStripeLivemode_ = false;
  bool simulateNonSuperCreator_ = false;
};

}  // namespace vorlane
