#pragma once

// Which modifier keys are held, told apart by side: Qt's modifier flags do not say whether the
// left or the right Shift is down.

#include <QObject>

namespace vorlane {

class HardwareKeyboard {
 public:
  virtual ~HardwareKeyboard() = default;
  virtual bool leftShiftPressed() const = 0;
  // Command on macOS, Control elsewhere.
  virtual bool leftCommandPressed() const = 0;
};

// Follows the key events of the whole application. A key whose side the platform does not report
// counts as the left one.
class QtHardwareKeyboard final : public QObject, public HardwareKeyboard {
  Q_OBJECT
 public:
  explicit QtHardwareKeyboard(QObject* parent = nullptr);
  ~QtHardwareKeyboard() override;

  bool leftShiftPressed() const override { return leftShift_; }
  bool leftCommandPressed() const override { return leftCommand_; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool leftShift_ = false;
  bool leftCommand_ = false;
};

}  // namespace vorlane
