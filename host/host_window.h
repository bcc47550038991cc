#pragma once

// The application window: an engine view that shows the landing from its first frame, then runs
// the library, set up in a fixed order so that installing the content never moves or resizes the
// window.

#include <QQuickView>
#include <QRect>

#include <functional>
#include <memory>

#include "app/platform/deep_link_source.h"
#include "app/setup.h"
#include "app/state/platform/native_plugin_registry.h"

namespace vorlane::host {

class HostWindow {
 public:
  // How the engine's library is started and its root view installed: the application's own,
  // unless a test gives other content.
  struct Content {
    std::function<LibraryRun(QQuickView&, std::shared_ptr<DeepLinkSource>, std::shared_ptr<NativePluginRegistry>)>
        start = startLibrary;
    std::function<void(QQuickView&, LibraryRun&)> install = loadLibraryView;
  };
  // Where the window opens before the library sets its own size.
  static QRect defaultFrame();

  HostWindow(QRect frame, std::shared_ptr<QtDeepLinkSource> links);
  HostWindow(QRect frame, std::shared_ptr<QtDeepLinkSource> links, Content content);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // Shows the landing (setLandingView, app/main.h), and once the window drew it (or after a
  // second without a frame) starts the library in the view, registers the native components and
  // installs the content, keeping the frame the window had. Once.
  void awake();
  void show();
  void raise();

  QQuickView& view() { return *view_; }
  // The library's container, once the library started.
  const std::shared_ptr<NativePluginRegistry>& registry() const { return registry_; }
  state::Container* container() const { return run_.container.get(); }

 private:
  void startLibraryContent();

  std::shared_ptr<QtDeepLinkSource> links_;
  Content content_;
  std::shared_ptr<NativePluginRegistry> registry_ = std::make_shared<NativePluginRegistry>();
  std::unique_ptr<QQuickView> view_;
  LibraryRun run_;
  bool awake_ = false;
};

}  // namespace vorlane::host
