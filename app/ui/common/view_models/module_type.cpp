/*
 * Builds a QML component on first request and keeps it for later calls, a failed one included, so
 * an error is logged once and not retried.
 */
#include "app/ui/common/view_models/module_type.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include "app/ui/common/view_models/qml_module_types.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace module_type {
namespace {
Logger& log() { return Logger::get("module_type"); }

void reportError(const QQmlComponent& component, const QString& module, const QString& type) {
  log().severe((module + u' ' + type + QStringLiteral(" failed to load: ") + component.errorString()).toStdString());
}
}  // namespace
}  // namespace module_type

ModuleType::ModuleType(QObject* parent) : QObject(parent) {}

ModuleType::~ModuleType() = default;

QQmlComponent* ModuleType::component() {
  if (component_) return component_;
  QQmlEngine* engine = qmlEngine(this);
  // Null is not cached: a call made before the object belongs to an engine leaves a later call
  // free to load.
  if (!engine) return nullptr;
  component_ = new QQmlComponent(engine, this);
  loadFromModule(*component_, module_, type_);
  if (component_->isError()) module_type::reportError(*component_, module_, type_);
  return component_;
}

}  // namespace vorlane

#include "moc_module_type.cpp"
