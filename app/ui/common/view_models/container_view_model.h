#pragma once

// The base of view models that QML creates: each reaches state through the container of the
// engine that makes it, from the moment the engine begins the object; without one it stays inert.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQmlParserStatus>

#include <functional>
#include <memory>

#include "app/state/container.h"
#include "app/state/work_guard.h"
#include "app/utils/clock.h"

namespace vorlane {

class ContainerViewModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  // Known to QML tooling as the base of the screens' view models.
  QML_ANONYMOUS
  Q_INTERFACES(QQmlParserStatus)

 public:
  using QObject::QObject;

  void classBegin() final;
  void componentComplete() override {}

  // Runs `work` once `wait` has passed on the container's delay, unless this view model is gone
  // by then; a zero wait runs it on a later turn, once the frame that shows the view is out.
  // Without a container nothing runs.
  void later(Duration wait, std::function<void()> work);
  // The same, unless `guard` (this view model's, or a turn of its work) is stale by then.
  void later(Duration wait, state::WorkGuard guard, std::function<void()> work);
  // The same; `gone` runs instead when this view model is gone by then, and must not touch it.
  void later(Duration wait, std::function<void()> work, std::function<void()> gone);

 protected:
  // What asynchronous work of the view model checks after each suspension.
  state::WorkGuard guard() const { return state::WorkGuard(alive_); }

  // Called once, before the object's bindings are first evaluated, when its engine has a container.
  virtual void attach(state::Container& container) = 0;

  state::Container* container_ = nullptr;  // the engine's, once attached

 private:
  std::shared_ptr<void> alive_ = std::make_shared<char>(0);
};

}  // namespace vorlane
