/*
 * Stateless functions that turn a take, an estimate and a balance into what the dialog may offer.
 * Each label is paired here with the renderer value it stands for.
 */
#include "app/ui/renders/render_dialog_rules.h"

namespace vorlane::scenes {

std::vector<ResolutionChoice> offeredResolutions(const Take& take) {
  std::vector<ResolutionChoice> out{{QStringLiteral("720p"), RendererResolutionKey::renderResolution720()},
                                    {QStringLiteral("1080p"), RendererResolutionKey::renderResolution1080()}};
  // The bound is exclusive: a height of 1920 yields two choices, 1921 yields four.
  if (take.frameSettings.backplateResolution.y > 1920) {
    out.push_back({QStringLiteral("2K"), RendererResolutionKey::renderResolution2k()});
    out.push_back({QStringLiteral("4K"), RendererResolutionKey::renderResolution4k()});
  }
  return out;
}

std::vector<OutputTypeChoice> offeredOutputTypes() {
  return {{QStringLiteral("Single-pass"), RendererFrameFileFormat::png()},
          {QStringLiteral("Multi-pass"), RendererFrameFileFormat::openExrMultiplayer()}};
}

RenderFrames renderFramesOf(const Take& take) {
  // Tested before the video type, so a still counts as one frame whatever its take type holds.
  if (take.isStill()) return {1, true};
  if (const auto* video = take.takeType.as<VideoARTakeType>()) return {video->frameCount, false};
  return {1, false};
}

bool takeCanBeRendered(const Take& take) {
  const auto* video = take.takeType.as<VideoARTakeType>();
  return !video || video->frameCount > 0;
}

bool isAffordable(const std::optional<std::int64_t>& estimate, std::int64_t balance) {
  // The comparison is strict: an estimate of 50 passes with a balance of 51 but not with 50.
  return estimate && *estimate < balance;
}

QString estimateText(const std::optional<std::int64_t>& estimate) {
  return estimate ? QString::number(*estimate) : QStringLiteral("-");
}

}  // namespace vorlane::scenes
