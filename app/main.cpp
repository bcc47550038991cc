#include "app/main.h"

#include <QQmlEngine>

namespace vorlane {

QUrl rootViewUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Vorlane/ui/flow/RootView.qml")); }

void prepareEngine(QQmlEngine& engine) { engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }

}  // namespace vorlane
