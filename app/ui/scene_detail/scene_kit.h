#pragma once

// The scene detail's tables as QML sees them: the action and progress of a version as maps the
// views draw, and the
// texts of its progress and error lines.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/ui/scene_detail/scene_status_tables.h"

namespace vorlane {

namespace scenes {
// {kind, label, primary, tooltip, hasTooltip, enabled, operation}
QVariantMap toVariant(const VersionAction& action);
// {kind, title, subtitle, progress, message, hasMessage, stackTrace, hasStackTrace, detailsHeader, testRenderId}
QVariantMap toVariant(const VersionProgress& progress);
}  // namespace scenes

class SceneKit : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static QString percentText(double fraction);
};

}  // namespace vorlane
