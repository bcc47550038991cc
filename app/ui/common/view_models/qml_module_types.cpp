#include "app/ui/common/view_models/qml_module_types.h"

#include <QFile>
#include <QLibrary>
#include <QQmlComponent>
#include <QQuickView>
#include <QtGlobal>

#include "app/utils/logging.h"

namespace vorlane {

namespace qml_module_types {
namespace {
Logger& log() { return Logger::get("qml_module_types"); }

QString& chosenStyle() {
  static QString style;
  return style;
}

// The Controls library is loaded, not linked: the landing, the first frame of every start, needs
// none of it, and binding it with its templates at load would hold that frame back.
void applyControlsStyle() {
  static bool applied = false;
  if (applied || chosenStyle().isEmpty()) return;
  applied = true;
  QLibrary library(QStringLiteral("Qt6QuickControls2"), QT_VERSION_MAJOR);
  // The Controls plugin links it too: it stays for the run.
  library.setLoadHints(QLibrary::PreventUnloadHint);
  // static void QQuickStyle::setStyle(const QString&)
  auto* setStyle = reinterpret_cast<void (*)(const QString&)>(library.resolve("_ZN11QQuickStyle8setStyleERK7QString"));
  if (!setStyle) {
    log().warning("cannot set the Controls style " + chosenStyle().toStdString() + ": " +
                  library.errorString().toStdString());
    return;
  }
  setStyle(chosenStyle());
}

void loadWithoutStyle(QQmlComponent& component, const QString& module, const QString& type) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  component.loadFromModule(module, type);
#else
  component.setData(QStringLiteral("import %1\n%2 {}\n").arg(module, type).toUtf8(), QUrl());
#endif
}
}  // namespace
}  // namespace qml_module_types

void chooseControlsStyle(const QString& style, bool deferred) {
  qml_module_types::chosenStyle() = style;
  if (!deferred) qml_module_types::applyControlsStyle();
}

void loadFromModule(QQmlComponent& component, const QString& module, const QString& type) {
  qml_module_types::applyControlsStyle();
  qml_module_types::loadWithoutStyle(component, module, type);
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
  qml_module_types::applyControlsStyle();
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

namespace qml_module_types {
namespace {
void showRoot(QQuickView& view, const QString& module, const QString& type, const QVariantMap& initial) {
  // An empty source discards the root and the component the view held.
  view.setSource(QUrl());
  auto* component = new QQmlComponent(view.engine(), &view);
  loadWithoutStyle(*component, module, type);
  QObject* root = component->isReady() ? component->createWithInitialProperties(initial) : nullptr;
  // The view owns both from here; an error of the component is its status.
  view.setContent(QUrl(), component, root);
}
}  // namespace
}  // namespace qml_module_types

void setViewRoot(QQuickView& view, const QString& module, const QString& type, const QVariantMap& initial) {
  qml_module_types::applyControlsStyle();
  qml_module_types::showRoot(view, module, type, initial);
}

void setViewRootWithoutControls(QQuickView& view, const QString& module, const QString& type) {
  qml_module_types::showRoot(view, module, type, {});
}

}  // namespace vorlane
