#pragma once

class QQmlEngine;
class QQuickView;

namespace vorlane {

// Shows the library's root view (RootView of Vorlane.Flow) in `view`; its status and errors tell
// how that went.
void setRootView(QQuickView& view);

// Prepares an engine created by the host so it can load the library's views, and fixes the
// application's Qt Quick Controls style; call it before the engine loads anything.
void prepareEngine(QQmlEngine& engine);

}  // namespace vorlane
