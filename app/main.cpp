#include "app/main.h"

#include <QQmlEngine>

#include "app/ui/common/qml_module_types.h"

namespace vorlane {

// The landing, which the root view shows first, imports no Controls.
void setRootView(QQuickView& view) {
  setViewRootWithoutControls(view, QStringLiteral("Vorlane.Flow"), QStringLiteral("RootView"));
}

void prepareEngine(QQmlEngine& engine, ControlsStyle when) {
  // One Controls style for every view, set before the first one that uses Controls loads: Basic
  // draws with nothing but the palette, which the root view fills from the theme. The style the
  // platform picks reads other roles (it drew the landing indicator black).
  chooseControlsStyle(QStringLiteral("Basic"), when == ControlsStyle::BeforeFirstControls);
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

}  // namespace vorlane
