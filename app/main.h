#pragma once

#include <QUrl>

class QQmlEngine;

namespace vorlane {

// The address of the library's root view inside its QML module.
QUrl rootViewUrl();

// Prepares an engine created by the host so it can load the library's views, and fixes the
// application's Qt Quick Controls style; call it before the engine loads anything.
void prepareEngine(QQmlEngine& engine);

}  // namespace vorlane
