#pragma once

// The event-stream overlay's view model: it keeps the stream's holder alive, says when the stream
// has given up, and replaces the holder once the user has acknowledged it.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "app/state/container.h"
#include "app/ui/common/container_view_model.h"

namespace vorlane {

class SSEUIModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT

 public:
  using ContainerViewModel::ContainerViewModel;

  // Discards the stream's holder; the fresh one connects at once while an account is signed in.
  Q_INVOKABLE void reconnect();

 signals:
  // The stream's last attempt failed: no further one will be made.
  void finalFailure();

 private:
  void attach(state::Container& container) override;

  std::optional<state::Subscription> subscription_;
};

}  // namespace vorlane
