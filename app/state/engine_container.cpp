/*
 * Finds a state container through a QML engine: attach() hangs a tie on the engine as its direct
 * child, and both of() overloads look that child up again, so the tie goes when the engine does.
 */
#include "app/state/engine_container.h"

#include <QQmlEngine>

namespace vorlane {

EngineContainer::EngineContainer(QQmlEngine& engine, state::Container& container)
    : QObject(&engine), container_(&container) {}

void EngineContainer::attach(QQmlEngine& engine, state::Container& container) {
  delete engine.findChild<EngineContainer*>(QString(), Qt::FindDirectChildrenOnly);
  new EngineContainer(engine, container);
}

state::Container* EngineContainer::of(const QQmlEngine* engine) {
  if (!engine) return nullptr;
  const auto* tie = engine->findChild<EngineContainer*>(QString(), Qt::FindDirectChildrenOnly);
  return tie ? tie->container_ : nullptr;
}

state::Container* EngineContainer::of(const QObject* object) { return object ? of(qmlEngine(object)) : nullptr; }

}  // namespace vorlane

#include "moc_engine_container.cpp"
