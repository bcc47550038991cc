/*
 * Translates the version tables' actions and progress into values QML can read. Each toVariant()
 * maps the enums through scene_kit, casts them to int and packs them with the texts into a map
 * whose keys the views look up by name.
 */
#include "app/ui/scene_detail/scene_kit.h"

namespace vorlane {

namespace scenes {

// The tables' kinds as the views compare them.
namespace scene_kit {
// Mapped case by case, not cast, so the two enums need not share an order. A new kind needs its
// own case here, or it reaches the views as Nothing.
VersionKinds::ActionKind actionKindOf(VersionAction::Kind k) {
  using K = VersionKinds::ActionKind;
  switch (k) {
    case VersionAction::Kind::nothing:
      return K::Nothing;
    case VersionAction::Kind::fallback:
      return K::Fallback;
    case VersionAction::Kind::cancel:
      return K::Cancel;
    case VersionAction::Kind::button:
      return K::Button;
    case VersionAction::Kind::plainText:
      return K::PlainText;
  }
  return K::Nothing;
}
VersionKinds::ProgressKind progressKindOf(VersionProgress::Kind k) {
  using K = VersionKinds::ProgressKind;
  switch (k) {
    case VersionProgress::Kind::nothing:
      return K::Nothing;
    case VersionProgress::Kind::fallback:
      return K::Fallback;
    case VersionProgress::Kind::building:
      return K::Building;
    case VersionProgress::Kind::generic:
      return K::Generic;
    case VersionProgress::Kind::error:
      return K::Error;
    case VersionProgress::Kind::versionInfo:
      return K::VersionInfo;
    case VersionProgress::Kind::testRender:
      return K::TestRender;
  }
  return K::Nothing;
}
// An operation without a case becomes None, although toVariant() would still mark its action as
// enabled, so both enums have to grow together.
VersionKinds::Operation operationOf(VersionAction::Operation o) {
  using O = VersionKinds::Operation;
  switch (o) {
    case VersionAction::Operation::none:
      return O::None;
    case VersionAction::Operation::convertStandardScene:
      return O::ConvertStandardScene;
    case VersionAction::Operation::downloadComposable:
      return O::DownloadComposable;
    case VersionAction::Operation::extract:
      return O::Extract;
    case VersionAction::Operation::retryComposableVersion:
      return O::RetryComposableVersion;
    case VersionAction::Operation::cancelComposableVersion:
      return O::CancelComposableVersion;
  }
  return O::None;
}
}  // namespace scene_kit

// enabled follows from the operation alone: an action with none is disabled whatever its kind. The
// tooltip travels as a text and a flag, so an empty tooltip can be told from an absent one.
QVariantMap toVariant(const VersionAction& a) {
  return {{"kind", static_cast<int>(scene_kit::actionKindOf(a.kind))},
          {"label", a.label},
          {"primary", a.primary},
          {"tooltip", a.tooltip.value_or(QString())},
          {"hasTooltip", a.tooltip.has_value()},
          {"enabled", a.operation != VersionAction::Operation::none},
          {"operation", static_cast<int>(scene_kit::operationOf(a.operation))}};
}

// Message and stack trace each get a flag for the same reason. All keys are filled for every kind,
// so a view finds them without checking the kind first.
QVariantMap toVariant(const VersionProgress& p) {
  return {{"kind", static_cast<int>(scene_kit::progressKindOf(p.kind))},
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

// The scenes:: qualifier is needed: the bare name would find this member and call itself without
// end.
QString SceneKit::percentText(double fraction) { return scenes::percentText(fraction); }

}  // namespace vorlane

#include "moc_scene_kit.cpp"
