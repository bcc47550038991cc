#include "app/platform/hardware_keyboard.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace vorlane {

namespace {

enum class KeySide { Left, Right };

// The side of a modifier key from the platform's own key code.
KeySide keyboardSideOf(const QKeyEvent& e) {
#if defined(Q_OS_MACOS)
  // Virtual key codes of the left and right Shift and Command keys.
  switch (e.nativeVirtualKey()) {
    case 0x3C:
    case 0x36:
      return KeySide::Right;
    default:
      return KeySide::Left;
  }
#else
  // X11 and Wayland report key symbols: Shift_R and Control_R.
  switch (e.nativeVirtualKey()) {
    case 0xffe2:
    case 0xffe4:
      return KeySide::Right;
    default:
      return KeySide::Left;
  }
#endif
}

}  // namespace

QtHardwareKeyboard::QtHardwareKeyboard(QObject* parent) : QObject(parent) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

QtHardwareKeyboard::~QtHardwareKeyboard() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool QtHardwareKeyboard::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      // A key event reaches the filter once per receiver on its way up; the window's is enough.
      if (!watched->isWindowType()) break;
      const auto& key = static_cast<const QKeyEvent&>(*event);
      const bool down = event->type() == QEvent::KeyPress;
      if (keyboardSideOf(key) != KeySide::Left) break;
      if (key.key() == Qt::Key_Shift) leftShift_ = down;
      if (key.key() == Qt::Key_Control) leftCommand_ = down;
      break;
    }
    case QEvent::ApplicationStateChange:
      // Keys released while another application had the keyboard never reach us.
      if (static_cast<const QApplicationStateChangeEvent&>(*event).applicationState() != Qt::ApplicationActive) {
        leftShift_ = leftCommand_ = false;
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vorlane

#include "moc_hardware_keyboard.cpp"
