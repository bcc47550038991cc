#pragma once

// What the cloud-jobs panel and its cards show of a take or a render, and when a job is over, as
// plain functions of the records and holder states.

#include <cstdint>
#include <optional>
#include <string>

#include "app/data_models/renders/render.h"
#include "app/data_models/takes/take.h"
#include "app/state/processing_takes/processing_jobs_state.h"
#include "app/state/renders/models/render_state.h"
#include "app/state/takes/models/take_state.h"

namespace vorlane {

std::string takeFailureText(const TakeErrorType& error);
// The line under a synced take's name.
std::string takeStatusLine(const Take& take);

std::string renderStatusMessage(const RenderStatus& status);
std::string renderFailureText(const RenderErrorType& error);
std::string resolutionChipText(const RendererResolutionKey& key);
// "Thumbnail", "Still", "Video", "Test", or "-".
std::string renderTypeText(const RenderType& type);
// The credits consumed, rounded half away from zero; "-" when not a finite number.
std::string creditsText(double flowConsumed);
// Frames a render covers: a video its inclusive range (0 or less when the range is empty), others 1.
std::int64_t renderFrameCount(const RenderType& type);

// The progress area of a render card.
struct RenderProgress {
  enum class Kind { none, bar, message };
  Kind kind = Kind::none;
  std::optional<double> value;  // within [0, 1]; none for a running bar
  std::string left;
  std::string right;
  std::string message;  // for a failed render
  bool operator==(const RenderProgress&) const = default;
};
RenderProgress renderProgress(const Render& render);

// Whether a card's holder moved from a synced state to one whose job is finished or gone.
bool takeJobOver(const TakeState& previous, const TakeState& next);
bool renderJobOver(const RenderState& previous, const RenderState& next);
// Whether two synced processing-jobs states hold different sets of jobs.
bool jobSetsDiffer(const ProcessingJobState& previous, const ProcessingJobState& next);

}  // namespace vorlane
