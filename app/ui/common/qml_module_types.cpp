#include "app/ui/common/qml_module_types.h"

#include <QFile>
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

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
namespace qml_module_types {
namespace {
// The file behind a QML type of one of the application's modules, as its qmldir lists it
// ("Name 1.0 Name.qml"); empty when it lists none.
QUrl typeFile(const QString& module, const QString& type) {
  const QString folder = QStringLiteral("/qt/qml/") + QString(module).replace(u'.', u'/');
  QFile qmldir(QStringLiteral(":") + folder + QStringLiteral("/qmldir"));
  if (!qmldir.open(QIODevice::ReadOnly)) return {};
  while (!qmldir.atEnd()) {
    const QStringList words = QString::fromUtf8(qmldir.readLine()).simplified().split(u' ');
    if (words.size() == 3 && words[0] == type && words[2].endsWith(QLatin1String(".qml"))) {
      return QUrl(QStringLiteral("qrc:") + folder + u'/' + words[2]);
    }
  }
  return {};
}
}  // namespace
}  // namespace qml_module_types
#endif

void loadFromModuleAsync(QQmlComponent& component, const QString& module, const QString& type) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  component.loadFromModule(module, type, QQmlComponent::Asynchronous);
#else
  const QUrl file = qml_module_types::typeFile(module, type);
  // A C++ type, or one the module does not have: the synchronous way makes it or says why not.
  if (file.isEmpty()) {
    loadFromModule(component, module, type);
    return;
  }
  component.loadUrl(file, QQmlComponent::Asynchronous);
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
