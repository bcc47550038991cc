#pragma once

// The application's menu bar. Platform items (about, quit, services) carry no label of their own:
// the platform supplies it.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

namespace vorlane {

struct MenuItem {
  enum class Kind { About, Action, Quit, Services, Divider };
  Kind kind = Kind::Action;
  QString label;                    // Action only
  std::function<void()> triggered;  // Action only
};

struct Menu {
  QString label;
  std::vector<MenuItem> items;
};

class NativeMenu {
 public:
  virtual ~NativeMenu() = default;
  virtual void setMenus(std::vector<Menu> menus) = 0;
  virtual const std::vector<Menu>& menus() const = 0;
  // Runs the action item with this label; false when there is none.
  bool trigger(const QString& label) const;
};

// The keys that choose the platform's quit item: the platform's own, else Ctrl+Q.
QList<QKeySequence> quitKeys();

// Without a global menu bar (Linux) the structure is kept so that actions can still be reached,
// and the items' key equivalents work in the window the menu is attached to.
class QtNativeMenu final : public NativeMenu {
 public:
  // `quit` ends the run: the application's loop by default.
  explicit QtNativeMenu(QWindow* window = nullptr, std::function<void()> quit = {});
  ~QtNativeMenu() override;
  void attach(QWindow* window);

  void setMenus(std::vector<Menu> menus) override { menus_ = std::move(menus); }
  const std::vector<Menu>& menus() const override { return menus_; }
  // Runs the item whose key equivalent this is; false when there is none.
  bool press(const QKeySequence& keys) const;

 private:
  class KeyFilter;
  std::vector<Menu> menus_;
  std::function<void()> quit_;
  std::unique_ptr<KeyFilter> filter_;
  QPointer<QWindow> window_;
};

}  // namespace vorlane
