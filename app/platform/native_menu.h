#pragma once

// The application's menu bar. Platform items (about, quit, services) carry no label of their own:
// the platform supplies it.

#include <QString>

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

// Without a global menu bar (Linux) the structure is kept so that actions can still be reached.
class QtNativeMenu final : public NativeMenu {
 public:
  void setMenus(std::vector<Menu> menus) override { menus_ = std::move(menus); }
  const std::vector<Menu>& menus() const override { return menus_; }

 private:
  std::vector<Menu> menus_;
};

}  // namespace vorlane
