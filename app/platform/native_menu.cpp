/*
 * Finds menu items by label or key press and runs them. A key press in the attached window reaches
 * the filter first, which hands it to press(); that looks for a quit item in the current menus and
 * calls the quit function. One filter serves the menu for life and moves with it between windows.
 */
#include "app/platform/native_menu.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

#include "app/utils/async.h"

namespace vorlane {

bool NativeMenu::trigger(const QString& label) const {
  for (const auto& menu : menus()) {
    for (const auto& item : menu.items) {
      // An item with no callback is passed over, so a later one with the same label can still run.
      if (item.kind == MenuItem::Kind::Action && item.label == label && item.triggered) {
        guardedCall("menu item", item.triggered);
        return true;
      }
    }
  }
  return false;
}

QList<QKeySequence> quitKeys() {
  QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
  if (keys.isEmpty()) keys << QKeySequence(Qt::CTRL | Qt::Key_Q);
  return keys;
}

class QtNativeMenu::KeyFilter final : public QObject {
 public:
  explicit KeyFilter(const QtNativeMenu& menu) : menu_(menu) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    return menu_.press(QKeySequence(key->keyCombination())) || QObject::eventFilter(watched, event);
  }

 private:
  const QtNativeMenu& menu_;
};

QtNativeMenu::QtNativeMenu(QWindow* window, std::function<void()> quit)
    : quit_(quit ? std::move(quit) : [] { QCoreApplication::quit(); }), filter_(std::make_unique<KeyFilter>(*this)) {
  attach(window);
}

QtNativeMenu::~QtNativeMenu() {
  // The pointer turns null when the window is destroyed, so either may go first.
  if (window_) window_->removeEventFilter(filter_.get());
}

void QtNativeMenu::attach(QWindow* window) {
  if (window_) window_->removeEventFilter(filter_.get());
  window_ = window;
  // Ahead of the window's items: the key works wherever the focus is.
  if (window_) window_->installEventFilter(filter_.get());
}

bool QtNativeMenu::press(const QKeySequence& keys) const {
  for (const auto& menu : menus_) {
    for (const auto& item : menu.items) {
      // With no quit item in the menus, Ctrl+Q is not taken and goes on to the window.
      if (item.kind == MenuItem::Kind::Quit && quitKeys().contains(keys)) {
        guardedCall("menu item", quit_);
        return true;
      }
    }
  }
  return false;
}

}  // namespace vorlane
