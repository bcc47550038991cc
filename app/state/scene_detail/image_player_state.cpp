/*
 * Defines the family handle that gives each display key its own holder.
 */
#include "app/state/scene_detail/image_player_state.h"

namespace vorlane {

const state::NotifierFamily<ImagePlayerStateHolder, std::string> imagePlayerStateProvider("_imagePlayerStateProvider");

}  // namespace vorlane
