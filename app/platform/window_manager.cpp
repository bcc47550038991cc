/*
 * Applies size, flags, title and position to the attached window. Each operation goes through
 * require first, so a missing or destroyed window raises an exception, which the caller meets when
 * awaiting the task.
 */
#include "app/platform/window_manager.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QWindow>

#include <stdexcept>

namespace vorlane {

QWindow& QtWindowManager::require() const {
  if (!window_) throw std::runtime_error("window manager has no window");
  return *window_;
}

QCoro::Task<> QtWindowManager::ensureInitialized() {
  require();
  co_return;
}

QCoro::Task<> QtWindowManager::waitUntilReadyToShow(WindowOptions options) {
  QWindow& w = require();
  Qt::WindowFlags flags = w.flags();
  flags.setFlag(Qt::WindowStaysOnTopHint, options.alwaysOnTop);
  // A hidden title bar keeps the frame: without it the window manager draws no close button, and
  // nothing else closes the sign-in window.
  flags.setFlag(Qt::FramelessWindowHint, false);
  flags.setFlag(Qt::Tool, options.skipTaskbar);
  if (flags != w.flags()) w.setFlags(flags);
  w.setMinimumSize(options.minimumSize);
  w.resize(options.size);
  w.setTitle(options.title);
#ifdef Q_OS_MACOS
  if (auto* quick = qobject_cast<QQuickWindow*>(&w)) quick->setColor(options.backgroundColor);
#endif
  // Centring reads the window's current size, so it must follow the resize, and it comes before
  // show so that the window doesn't appear elsewhere first.
  if (options.center) co_await center();
  w.show();
}

QCoro::Task<> QtWindowManager::setSize(QSize size) {
  require().resize(size);
  co_return;
}

QCoro::Task<> QtWindowManager::center() {
  QWindow& w = require();
  QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
  if (!screen) co_return;
  const QRect area = screen->availableGeometry();
  // The area's origin counts too: an 800 wide window in an area 1920 wide starting at x 100 goes
  // to 100 + 560 = 660.
  w.setPosition(area.x() + (area.width() - w.width()) / 2, area.y() + (area.height() - w.height()) / 2);
}

}  // namespace vorlane
