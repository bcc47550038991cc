#pragma once

// What the scene detail's status panel shows for a version: the action button, the progress or
// error line, and the render status words. Plain functions, so the
// views only draw what these decide.

#include <QString>

#include <cstdint>
#include <optional>

#include "app/data_models/composables/composable_version_status.h"
#include "app/data_models/renders/render_status.h"
#include "app/state/composables/composable_version_state.h"

namespace vorlane::scenes {

// The version action button.
struct VersionAction {
  enum class Kind { nothing, fallback, cancel, button, plainText };
  enum class Operation {
    none,
    convertStandardScene,
    downloadComposable,
    extract,
    retryComposableVersion,
    cancelComposableVersion
  };
  Kind kind = Kind::nothing;
  QString label;
  bool primary = false;
  std::optional<QString> tooltip;
  // none: a disabled button.
  Operation operation = Operation::none;
  bool operator==(const VersionAction&) const = default;
};

VersionAction mapStatus(const ComposableVersionState& state);

// The left side of the status panel.
struct VersionProgress {
  enum class Kind { nothing, fallback, building, generic, error, versionInfo, testRender };
  Kind kind = Kind::nothing;
  QString title;
  QString subtitle;
  double progress = 0;
  std::optional<QString> message;
  std::optional<QString> stackTrace;
  QString detailsHeader;
  // testRender: the render to follow.
  std::int64_t testRenderId = 0;
  bool operator==(const VersionProgress&) const = default;
};

VersionProgress mapCVProgress(const ComposableVersionState& state, const QString& composableUid);

QString failureTitle(const ComposableVersionFailed& kind);

// The short word of a render's status ("rendering", "error", ...).
QString renderStatusWord(const RenderStatus& status);

// The test render line, once the render is known (none: not synced yet).
VersionProgress testRenderProgress(const std::optional<RenderStatus>& status);

// p x 100 with two decimals and "%".
QString percentText(double fraction);

}  // namespace vorlane::scenes
