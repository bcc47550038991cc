#pragma once

// Ties a state container to a QML engine. Views that QML creates get no constructor arguments, so
// they find the container of the engine that made them; each engine may have its own.

#include <QObject>

#include "app/state/container.h"

class QQmlEngine;

namespace vorlane {

// Owned by the engine it ties; the container must outlive the engine's views.
class EngineContainer final : public QObject {
  Q_OBJECT

 public:
  // Ties `container` to `engine`, replacing an earlier tie.
  static void attach(QQmlEngine& engine, state::Container& container);
  // The container tied to `engine`; null when there is none.
  static state::Container* of(const QQmlEngine* engine);
  // The container of the engine that created `object` (from QQmlParserStatus::classBegin on).
  static state::Container* of(const QObject* object);

 private:
  EngineContainer(QQmlEngine& engine, state::Container& container);
  state::Container* container_;
};

}  // namespace vorlane
