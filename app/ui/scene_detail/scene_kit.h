#pragma once

// The scene detail's tables as QML sees them: the action and progress of a version as maps the
// views draw, their kinds as VersionKinds' enums, and the texts of its progress and error lines.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "app/ui/scene_detail/scene_status_tables.h"

namespace vorlane {

// The tables' kinds, on a type of their own beside the SceneKit singleton, whose name stands for
// its instance. Two kinds share keys, so QML names the enum (VersionKinds.ActionKind.Button).
class VersionKinds : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the kinds of a version's action and progress")
  Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")

 public:
  // VersionAction::Kind, VersionAction::Operation and VersionProgress::Kind.
  enum class ActionKind { Nothing, Fallback, Cancel, Button, PlainText };
  Q_ENUM(ActionKind)
  enum class Operation {
    None,
    ConvertStandardScene,
    DownloadComposable,
    Extract,
    RetryComposableVersion,
    CancelComposableVersion
  };
  Q_ENUM(Operation)
  enum class ProgressKind { Nothing, Fallback, Building, Generic, Error, VersionInfo, TestRender };
  Q_ENUM(ProgressKind)

  using QObject::QObject;
};

class SceneKit : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static QString percentText(double fraction);
};

namespace scenes {
// {kind (ActionKind), label, primary, tooltip, hasTooltip, enabled, operation (Operation)}
QVariantMap toVariant(const VersionAction& action);
// {kind (ProgressKind), title, subtitle, progress, message, hasMessage, stackTrace, hasStackTrace,
// detailsHeader, testRenderId}
QVariantMap toVariant(const VersionProgress& progress);
}  // namespace scenes

}  // namespace vorlane
