#pragma once

// The window the application lives in: size, minimum size, centring, always-on-top, background,
// title and title-bar style, set through one layer so that page flows never touch the window.

#include <QColor>
#include <QPointer>
#include <QSize>
#include <QString>

#include <memory>

#include <QCoro/QCoroTask>

#include <QWindow>

namespace vorlane {

enum class TitleBarStyle { Normal, Hidden };

struct WindowOptions {
  QSize size;
  QSize minimumSize;
  bool center = false;
  bool alwaysOnTop = false;
  QColor backgroundColor = Qt::black;  // behind the content, on macOS
  bool skipTaskbar = false;
  QString title;
  TitleBarStyle titleBarStyle = TitleBarStyle::Normal;
  bool operator==(const WindowOptions&) const = default;
};

class WindowManager {
 public:
  virtual ~WindowManager() = default;
  // Fails when there is no window to manage.
  virtual QCoro::Task<> ensureInitialized() = 0;
  // Applies the options and completes once the window is ready to be shown (and shown).
  virtual QCoro::Task<> waitUntilReadyToShow(WindowOptions options) = 0;
  virtual QCoro::Task<> setSize(QSize size) = 0;
  virtual QCoro::Task<> center() = 0;
};

// Manages one Qt window. A hidden title bar keeps the window manager's frame here. The window keeps
// the clear colour its root view gave it (the theme's background) on Linux: a colour set here would
// show in the strip a resize uncovers before the page has followed.
class QtWindowManager final : public WindowManager {
 public:
  explicit QtWindowManager(QWindow* window = nullptr) : window_(window) {}
  void attach(QWindow* window) { window_ = window; }
  QWindow* window() const { return window_; }

  QCoro::Task<> ensureInitialized() override;
  QCoro::Task<> waitUntilReadyToShow(WindowOptions options) override;
  QCoro::Task<> setSize(QSize size) override;
  QCoro::Task<> center() override;

 private:
  QWindow& require() const;
  QPointer<QWindow> window_;
};

}  // namespace vorlane
