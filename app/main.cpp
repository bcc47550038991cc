#include "app/main.h"

#include <QQmlEngine>
#include <QQuickStyle>

#include "app/ui/common/qml_module_types.h"

namespace vorlane {

void setRootView(QQuickView& view) { setViewRoot(view, QStringLiteral("Vorlane.Flow"), QStringLiteral("RootView")); }

void prepareEngine(QQmlEngine& engine) {
  // One Controls style for every view, set before the first one loads: Basic draws with nothing
  // but the palette, which the root view fills from the theme. The style the platform picks reads
  // other roles (it drew the landing indicator black).
  static const bool styled = [] {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    return true;
  }();
  (void)styled;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

}  // namespace vorlane
