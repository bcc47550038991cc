#pragma once

// The context menus as plain tables (the take, render, asset and scene menus): which elements a record
// offers, the texts its dialogs and toasts show, and the error details its copy dialog copies.
// Views act on an element's action, never on its label.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "app/data_models/renders/render.h"
#include "app/data_models/takes/take_peek.h"
#include "app/state/takes/models/take_state.h"

namespace vorlane::scenes {

// The actions, as QML names them too (MenuActions.CopyUid).
class MenuActions : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("names the menu actions")

 public:
  enum class Action {
    None,
    Retry,
    Cancel,
    Rename,
    ExportRecord,
    CopyUid,
    CopyErrorDetails,
    DeleteSelection,
    // The asset card's.
    Details,
    UpdateSource,
    Thumbnail,
    Reprocess,
    GenerateStudioPreview,
    RetryStudioPreview,
    RegenerateStudioPreview,
    OpenFullError
  };
  Q_ENUM(Action)
};
using MenuAction = MenuActions::Action;

struct MenuElement {
  bool separator = false;
  QString label;
  MenuAction action = MenuAction::None;
  bool destructive = false;
  // An element shown but not offered; its tooltip says why.
  bool enabled = true;
  QString tooltip;
  // What the copy dialogs copy.
  QString text;
  // A submenu's elements; the element itself is then only its label.
  std::vector<MenuElement> items;
  bool operator==(const MenuElement&) const = default;
};

using MenuElements = std::vector<MenuElement>;
using UidSet = std::set<std::string>;

inline constexpr char kTakeRetryTooltip[] = "Failed takes cannot be retried from the Hub";

MenuElements getTakeMenu(const UidSet& selection, const TakePeek& peek, const TakeState& state);
MenuElements getRenderMenu(const Render& render, const UidSet& selection);
// The scenes list's: the same for every scene.
MenuElements getSceneMenu();

// Whether `action` is still offered by `menu`: a menu built from the record's present state.
bool offers(const MenuElements& menu, MenuAction action);

// "t-<uid>\n<error kind>\n<message>\n<sanitised trace or null>".
QString takeErrorDetails(const std::string& uid, const FailedTakeStatus& failed);
QString renderErrorDetails(const std::string& uid, const FailedRenderStatus& failed);

// The delete confirmation: its title and its rich body (the one bold part escaped).
QString takeDeleteTitle(std::size_t count);
QString takeDeleteBody(std::size_t count, std::int64_t sequenceNumber);
QString renderDeleteTitle(const Render& render);
QString renderDeleteBody(std::size_t count, std::int64_t takeSequenceNumber);

// "1 Take Deleted", "3 Renders Deleted".
QString deletedToast(std::size_t count, const QString& noun);

// {separator, label, action, name, destructive, enabled, tooltip, items} per element, for the
// views (action: a MenuActions.Action); `name` ("delete", "copyUid") names its menu item and
// its log lines. Variant rows, not a gadget: an element holds its submenu's elements, and Qt 6.4
// cannot make the meta-type of a gadget holding a list of itself (its equality trait recurses).
QVariantList toVariant(const MenuElements& menu);
QString actionName(MenuAction action);

}  // namespace vorlane::scenes
