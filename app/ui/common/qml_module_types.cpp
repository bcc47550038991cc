#include "app/ui/common/qml_module_types.h"

#include <QQmlComponent>
#include <QQuickView>
#include <QtGlobal>

namespace vorlane {

void loadFromModule(QQmlComponent& component, const QString& module, const QString& type) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  component.loadFromModule(module, type);
#else
  component.setData(QStringLiteral("import %1\n%2 {}\n").arg(module, type).toUtf8(), QUrl());
#endif
}

void setViewRoot(QQuickView& view, const QString& module, const QString& type, const QVariantMap& initial) {
  // An empty source discards the root and the component the view held.
  view.setSource(QUrl());
  auto* component = new QQmlComponent(view.engine(), &view);
  loadFromModule(*component, module, type);
  QObject* root = component->isReady() ? component->createWithInitialProperties(initial) : nullptr;
  // The view owns both from here; an error of the component is its status.
  view.setContent(QUrl(), component, root);
}

}  // namespace vorlane
