/*
 * Defines the page's holder handles: tab mode and opening flag are keyed by scene uid, the take
 * selection is one shared value.
 */
#include "app/state/scene_detail/scene_detail_providers.h"

namespace vorlane {

const state::NotifierFamily<SceneDetailTabModeHolder, std::string> sceneDetailTabModeProvider(
    "_sceneDetailTabModeProvider");

const state::NotifierProvider<SelectedTakeCards> selectedTakeCardsProvider("selectedTakeCardsProvider");

const state::NotifierFamily<IsOpeningCheck, std::string> isOpeningCheckProvider("_isOpeningCheckProvider");

}  // namespace vorlane
