#include "host/host_window.h"

#include <QGuiApplication>
#include <QScreen>

#include <chrono>

#include "app/main.h"
#include "app/ui/common/theme/theme_values.h"
#include "app/ui/common/view_models/after_frame.h"
#include "host/native_plugins.h"

namespace vorlane::host {

QRect HostWindow::defaultFrame() {
  const QSize size(1152, 720);
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return QRect(QPoint(0, 0), size);
  QRect frame(QPoint(0, 0), size);
  frame.moveCenter(screen->availableGeometry().center());
  return frame;
}

HostWindow::HostWindow(QRect frame, std::shared_ptr<QtDeepLinkSource> links)
    : HostWindow(frame, std::move(links), Content{}) {}

HostWindow::HostWindow(QRect frame, std::shared_ptr<QtDeepLinkSource> links, Content content)
    : links_(std::move(links)), content_(std::move(content)), view_(std::make_unique<QQuickView>()) {
  view_->setTitle(QStringLiteral("Vorlane Hub"));
  // The theme's background from the first frame, before the root view sets it again.
  view_->setColor(ThemeValues().background());
  view_->setGeometry(frame);
}

HostWindow::~HostWindow() {
  // The library's views go before the container they read.
  view_.reset();
  run_.container.reset();
}

void HostWindow::awake() {
  if (awake_) return;
  awake_ = true;
  view_->setResizeMode(QQuickView::SizeRootObjectToView);
  // The first frame costs what the landing draws: the library, its set-up and its root view
  // follow it. A window that draws no frame (hidden, minimised) starts them all the same.
  setLandingView(*view_);
  afterNextFrame(
      view_.get(), view_.get(), [this] { startLibraryContent(); }, std::make_shared<TimerDelay>(),
      std::chrono::seconds(1));
}

void HostWindow::startLibraryContent() {
  run_ = content_.start(*view_, links_, registry_);
  const QRect frame = view_->geometry();
  // Before the content: the root view reads the handles while it loads.
  registerNativePlugins(*registry_, NativePluginContext{links_, view_.get()});
  // The landing goes with the content's root, which replaces it in the same turn: no frame between.
  view_->setSource(QUrl());
  content_.install(*view_, run_);
  view_->setGeometry(frame);
}

void HostWindow::show() { view_->show(); }

void HostWindow::raise() {
  view_->show();
  view_->raise();
  view_->requestActivate();
}

}  // namespace vorlane::host
