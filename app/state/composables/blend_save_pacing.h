#pragma once

// The pace of a scene save: the pauses between its stages, which let the screens show each stage,
// and the frame the upload's progress steps wait for. Tests and benchmarks set their own.

#include <chrono>
#include <functional>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/utils/instant.h"

namespace vorlane {

struct BlendSavePacing {
  Duration stagePause = std::chrono::milliseconds(660);
  // Completes at the end of the next frame; empty: one frame at 60 Hz on the delay handle.
  std::function<QCoro::Task<>()> nextFrame;
};

extern const state::Provider<BlendSavePacing> blendSavePacingProvider;

}  // namespace vorlane
