#pragma once

// The base of view models that QML creates: each reaches state through the container of the
// engine that makes it, from the moment the engine begins the object; without one it stays inert.

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "app/state/container.h"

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

 protected:
  // Called once, before the object's bindings are first evaluated, when its engine has a container.
  virtual void attach(state::Container& container) = 0;

  state::Container* container_ = nullptr;  // the engine's, once attached
};

}  // namespace vorlane
