#pragma once

// After the frame, and on a later turn. Work that waits for a window to show what is on it: the run's kept holders
// after the landing's first frame, the media player check after the first frame, an image's "shown" after the frame
// that drew it. Called before the window is first shown, its next frame is its first.
//
// The work runs on the turn after the swap, never inside it: a render loop on this thread swaps
// inside the frame, which would otherwise end only once the work is done. Nothing runs once
// `context` is gone.

#include <QObject>

#include <functional>
#include <memory>

#include "app/utils/clock.h"

class QQuickWindow;

namespace vorlane {

// Runs `work` on a later turn, behind the events already queued: what must not run inside the
// build or the change that asks for it, or must come after work that call queued.
void onLaterTurn(QObject* context, std::function<void()> work);

// Runs `work` once, after `window` next swaps a frame; without a window, on a later turn.
void afterNextFrame(QQuickWindow* window, QObject* context, std::function<void()> work);

// The same, or once `bound` has passed on `delay` should the window swap no frame by then (a start
// hidden or minimised), whichever comes first; still once.
void afterNextFrame(QQuickWindow* window, QObject* context, std::function<void()> work, std::shared_ptr<Delay> delay,
                    Duration bound);

}  // namespace vorlane
