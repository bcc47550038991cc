#pragma once

// Screens are opened by their type in a module (Vorlane.Flow's RootView), never by a file path.

#include <QString>
#include <QVariantMap>

class QQmlComponent;
class QQuickView;

namespace vorlane {

// Makes `component` the type `type` of the QML module `module`, as QQmlComponent::loadFromModule
// does from Qt 6.5 on.
void loadFromModule(QQmlComponent& component, const QString& module, const QString& type);

// As loadFromModule, but the type and what it uses load on the engine's loading thread: the
// component is Loading on return, and its statusChanged tells when it is Ready (or an Error).
void loadFromModuleAsync(QQmlComponent& component, const QString& module, const QString& type);

// Shows the type as the root of `view`, in place of what it showed, with the given initial
// properties; the view's status and errors tell how that went, as after setSource.
void setViewRoot(QQuickView& view, const QString& module, const QString& type, const QVariantMap& initial = {});

// As setViewRoot, for a root whose documents import no Qt Quick Controls (the landing's): the
// chosen Controls style is not applied for it, so the Controls library is not loaded to show it.
void setViewRootWithoutControls(QQuickView& view, const QString& module, const QString& type);

// The Qt Quick Controls style of every screen of the process, chosen before anything loads. It
// is set, its library loaded, at once, or when deferred just before the first screen other than a
// root without Controls loads through the functions above: a process that opens every screen
// through them draws such a root before the library is bound.
void chooseControlsStyle(const QString& style, bool deferred);

}  // namespace vorlane
