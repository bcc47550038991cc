#include "app/ui/scene_detail/scene_kit.h"

namespace vorlane {

namespace scenes {

namespace scene_kit {
namespace {
const char* actionKind(VersionAction::Kind k) {
  switch (k) {
    case VersionAction::Kind::nothing: return "nothing";
    case VersionAction::Kind::fallback: return "fallback";
    case VersionAction::Kind::cancel: return "cancel";
    case VersionAction::Kind::button: return "button";
    case VersionAction::Kind::plainText: return "plainText";
  }
  return "nothing";
}
const char* operation(VersionAction::Operation o) {
  switch (o) {
    case VersionAction::Operation::none: return "";
    case VersionAction::Operation::convertStandardScene: return "convertStandardScene";
    case VersionAction::Operation::downloadComposable: return "downloadComposable";
    case VersionAction::Operation::extract: return "extract";
    case VersionAction::Operation::retryComposableVersion: return "retryComposableVersion";
    case VersionAction::Operation::cancelComposableVersion: return "cancelComposableVersion";
  }
  return "";
}
const char* progressKind(VersionProgress::Kind k) {
  switch (k) {
    case VersionProgress::Kind::nothing: return "nothing";
    case VersionProgress::Kind::fallback: return "fallback";
    case VersionProgress::Kind::building: return "building";
    case VersionProgress::Kind::generic: return "generic";
    case VersionProgress::Kind::error: return "error";
    case VersionProgress::Kind::versionInfo: return "versionInfo";
    case VersionProgress::Kind::testRender: return "testRender";
  }
  return "nothing";
}
}  // namespace
}  // namespace scene_kit

QVariantMap toVariant(const VersionAction& a) {
  return {{"kind", QString::fromLatin1(scene_kit::actionKind(a.kind))},
          {"label", a.label},
          {"primary", a.primary},
          {"tooltip", a.tooltip.value_or(QString())},
          {"hasTooltip", a.tooltip.has_value()},
          {"enabled", a.operation != VersionAction::Operation::none},
          {"operation", QString::fromLatin1(scene_kit::operation(a.operation))}};
}

QVariantMap toVariant(const VersionProgress& p) {
  return {{"kind", QString::fromLatin1(scene_kit::progressKind(p.kind))},
          {"title", p.title},
          {"subtitle", p.subtitle},
          {"progress", p.progress},
          {"message", p.message.value_or(QString())},
          {"hasMessage", p.message.has_value()},
          {"stackTrace", p.stackTrace.value_or(QString())},
          {"hasStackTrace", p.stackTrace.has_value()},
          {"detailsHeader", p.detailsHeader},
          {"testRenderId", QVariant::fromValue<qint64>(p.testRenderId)}};
}

}  // namespace scenes

QString SceneKit::percentText(double fraction) { return scenes::percentText(fraction); }

}  // namespace vorlane

#include "moc_scene_kit.cpp"
