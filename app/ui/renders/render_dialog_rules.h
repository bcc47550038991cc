#pragma once

// What the render dialog offers and allows for one take: resolutions, output types, frames, the
// estimate's text and whether the balance covers it.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/data_models/renders/renderer_settings.h"
#include "app/data_models/takes/take.h"

namespace vorlane::scenes {

struct ResolutionChoice {
  QString label;
  RendererResolutionKey key;
};
struct OutputTypeChoice {
  QString label;
  RendererFrameFileFormat format;
};
struct RenderFrames {
  std::int64_t frames = 1;
  bool still = false;
};

// 720p and 1080p always; 2K and 4K only for a backplate taller than 1920.
std::vector<ResolutionChoice> offeredResolutions(const Take& take);
// Single-pass and multi-pass; plain OpenEXR is never offered.
std::vector<OutputTypeChoice> offeredOutputTypes();
RenderFrames renderFramesOf(const Take& take);
// A video without frames has no last frame to ask for.
bool takeCanBeRendered(const Take& take);
// The balance must exceed the estimate; no estimate is never affordable.
bool isAffordable(const std::optional<std::int64_t>& estimate, std::int64_t balance);
// The whole number, or "-" when there is none.
QString estimateText(const std::optional<std::int64_t>& estimate);

}  // namespace vorlane::scenes
