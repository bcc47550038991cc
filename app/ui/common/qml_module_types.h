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

}  // namespace vorlane
