#include "app/platform/native_menu.h"

#include "app/utils/async.h"

namespace vorlane {

bool NativeMenu::trigger(const QString& label) const {
  for (const auto& menu : menus()) {
    for (const auto& item : menu.items) {
      if (item.kind == MenuItem::Kind::Action && item.label == label && item.triggered) {
        guardedCall("menu item", item.triggered);
        return true;
      }
    }
  }
  return false;
}

}  // namespace vorlane
