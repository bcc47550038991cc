#pragma once

// The event-stream overlay's view model: it keeps the stream's holder alive, says when the stream
// has given up, and replaces the holder once the user has acknowledged it.

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <optional>

#include <QCoro/QCoroTask>
#include <QPointer>

#include "app/state/container.h"
#include "app/ui/common/container_view_model.h"

namespace vorlane {

class SSEUIModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT

 public:
  using ContainerViewModel::ContainerViewModel;

  // Checks the sign-in with a fresh ID token, then discards the stream's holder; the fresh one
  // connects at once while an account is signed in. A sign-in the service refuses has ended
  // (the flow shows the sign-in page) and no stream is opened for it.
  Q_INVOKABLE void reconnect();

 signals:
  // The stream's last attempt failed: no further one will be made.
  void finalFailure();

 private:
  void attach(state::Container& container) override;
  static QCoro::Task<> checkSignInAndReconnect(SSEUIModel* self, state::WorkGuard alive, state::Container* container);

  std::optional<state::Subscription> subscription_;
};

}  // namespace vorlane
