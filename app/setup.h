#pragma once

// The ordered start-up of the application and the one state container it runs in.

#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "app/platform/deep_link_source.h"
#include "app/state/container.h"

class QQuickView;

namespace vorlane {

// Fixes the locale, buffers the container's deep links, sets up logging and the media player
// library (raising MediaPlayerError when it cannot start); completes when the last step has
// completed.
QCoro::Task<> setup(state::Container& container, std::shared_ptr<DeepLinkSource> links);

// Runs the whole start-up inside the host's view: the root container (managing the view's window,
// tied to its engine), set-up, crash reporter and the root view. A failure shows the user an error
// page instead of an empty window. The returned container must outlive the view and go before the
// application object.
std::unique_ptr<state::Container> startApplication(QQuickView& view, std::shared_ptr<DeepLinkSource> links);

}  // namespace vorlane
