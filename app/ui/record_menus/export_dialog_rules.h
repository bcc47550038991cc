#pragma once

// What the export dialogs list and how they name the files they write: the render artifact rows,
// the take's capture options with their sources and suffixes, and the name prefixes.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/data_models/composables/composable.h"
#include "app/data_models/renders/render.h"
#include "app/data_models/renders/render_artifact.h"
#include "app/data_models/takes/take.h"

namespace vorlane::scenes {

enum class ExportCaptureDataOptions { backplate, backplateAudio, depth, humanDepth, humanMatte, frameData };

// "Video", "Beauty Pass 1K", ... for every kind, listed or not.
QString artifactRowLabel(const RenderArtifactType& type);
// Streams, the thumbnail and unknown kinds are no files to hand out.
bool isExportableArtifact(const RenderArtifactType& type);

struct TakeExportOption {
  ExportCaptureDataOptions option;
  QString label;
  QString suffix;                 // "-backplate.", the extension follows
  std::optional<QString> source;  // in the dependency folder; none when the record names no file
};
// In dialog order; an option whose source cannot be worked out for this take kind is left out,
// so placeholder and unknown takes offer nothing.
std::vector<TakeExportOption> takeExportOptions(const Take& take, const QString& depsPath);
int takeExportPageHeight(int optionRows);

// The open scene's name when the record belongs to it, else the name the record carries.
std::string exportSceneName(const std::string& recordSceneName, std::optional<std::int64_t> recordComposableId,
                            const std::optional<Composable>& openScene);
// "<scene>_take <n>_render v<m>"
std::string renderExportPrefix(const Render& render, std::optional<std::int64_t> renderComposableId,
                               const std::optional<Composable>& openScene);
// "<scene>_<take name with spaces as ->"
std::string takeExportPrefix(const Take& take, const std::optional<Composable>& openScene);
// The file name in the chosen folder: the prefix made safe, the suffix, and the source's extension.
QString takeExportTargetName(const std::string& prefix, const QString& suffix, const QString& source);

}  // namespace vorlane::scenes
