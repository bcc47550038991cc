#pragma once

#include <QUrl>

class QQmlEngine;

namespace vorlane {

// The address of the library's root view inside its QML module.
QUrl rootViewUrl();

// Prepares an engine created by the host so it can load the library's views.
void prepareEngine(QQmlEngine& engine);

}  // namespace vorlane
