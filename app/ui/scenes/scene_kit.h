#pragma once

// The scene detail's tables as QML sees them: the action and progress of a version as maps the
// views draw, and the graphics' helpers.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/ui/scenes/scene_status_tables.h"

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
  Q_INVOKABLE static QString formatTime(qint64 seconds);
  // The decode sides of a thumbnail, 0 for a side left free.
  Q_INVOKABLE static int decodeWidth(int size, double pixelRatio, double aspectRatio);
  Q_INVOKABLE static int decodeHeight(int size, double pixelRatio, double aspectRatio);
  Q_INVOKABLE static QString percentText(double fraction);
};

}  // namespace vorlane
