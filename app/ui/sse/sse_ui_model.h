#pragma once

// The event-stream overlay's view model: it keeps the stream's holder alive, says when the stream
// has given up, and replaces the holder once the user has acknowledged it.

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <optional>

#include <QCoro/QCoroTask>
#include <QPointer>

#include "app/platform/identity_service.h"
#include "app/state/container.h"
#include "app/ui/common/container_view_model.h"

namespace vorlane {

class SSEUIModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT

 public:
  using ContainerViewModel::ContainerViewModel;

  // Reconnects once the reconnect dialog has closed. A final failure whose handler shows no
  // dialog (none could be shown, or the handler failed) reconnects at once, so that the stream
  // is never left without a way back.
  Q_INVOKABLE void reconnectAfter(QObject* dialog);

 public slots:
  // Checks the sign-in with a fresh ID token, then discards the stream's holder; the fresh one
  // connects at once while an account is signed in. A sign-in the service refuses has ended
  // (the flow shows the sign-in page) and no stream is opened for it.
  void reconnect();

 signals:
  // The stream's last attempt failed: no further one will be made.
  void finalFailure();

 private:
  void attach(state::Container& container) override;
  IdentityUserPtr signedInUser() const;
  // Whether the service refused a new ID token for `user`.
  static QCoro::Task<bool> freshTokenRefused(IdentityUserPtr user);
  // Whether the sign-in of `checked` is over, as a refusal ends it.
  bool signInEnded(const IdentityUserPtr& checked) const;
  static QCoro::Task<> tellFinalFailure(SSEUIModel* self, state::WorkGuard alive);
  static QCoro::Task<> checkSignInAndReconnect(SSEUIModel* self, state::WorkGuard alive);

  std::optional<state::Subscription> subscription_;
  bool dialogShown_ = false;  // the last final failure's dialog is up
};

}  // namespace vorlane
