#pragma once

// The ordered start-up of the application and the one state container it runs in.

#include <exception>
#include <memory>
#include <string>

#include <QString>

#include <QCoro/QCoroTask>

#include "app/platform/deep_link_source.h"
#include "app/state/container.h"
#include "app/state/platform/native_plugin_registry.h"

class QQuickView;

namespace vorlane {

// Fixes the locale, buffers the container's deep links, sets up logging and readies the process
// for the media player library, which the first player loads; completes when the last step has
// completed.
QCoro::Task<> setup(state::Container& container, std::shared_ptr<DeepLinkSource> links);

// A library started in the host's view and not shown yet.
struct LibraryRun {
  std::unique_ptr<state::Container> container;
  std::exception_ptr setupFailure;
  // The program run with kCheckMediaPlayerArgument (app/platform/mpv_library.h) once the root
  // view's first frame is up, so that the media player library and its two hundred dependencies
  // stay out of this process until the first player; empty checks it in this process.
  QString mediaPlayerChecker;
};

// Starts the library in the host's view: the root container (managing the view's window, tied to
// its engine, its native components resolved through `plugins`, which the host may fill after
// this) and set-up. Shows nothing.
LibraryRun startLibrary(QQuickView& view, std::shared_ptr<DeepLinkSource> links,
                        std::shared_ptr<NativePluginRegistry> plugins);

// Installs the crash reporter and loads the root view into `view`, or the error page when set-up
// or the view failed. Does not show the window.
void loadLibraryView(QQuickView& view, LibraryRun& run);

}  // namespace vorlane
