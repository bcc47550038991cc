#pragma once

class QQmlEngine;
class QQuickView;

namespace vorlane {

// Shows the library's root view (RootView of Vorlane.Flow) in `view`; its status and errors tell
// how that went.
void setRootView(QQuickView& view);

// Shows in `view` what the landing draws (the sign-in spinner at rest, centred on the window's
// clear colour) before the library starts: the root view replaces it with no visible change.
void setLandingView(QQuickView& view);

// When prepareEngine sets the Qt Quick Controls style: at once, or just before the first screen
// that may use Controls loads, for a process that opens every screen by module and type
// (ui/common/view_models/qml_module_types.h) and shows the root view first, which then draws before the
// Controls library is bound.
enum class ControlsStyle { Now, BeforeFirstControls };

// Prepares an engine created by the host so it can load the library's views, and fixes the
// application's Qt Quick Controls style; call it before the engine loads anything.
void prepareEngine(QQmlEngine& engine, ControlsStyle when = ControlsStyle::Now);

}  // namespace vorlane
