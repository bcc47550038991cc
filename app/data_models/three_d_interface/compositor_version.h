#pragma once

// The compositing blend file the application ships, as every add-on message names it.

#include <string_view>

namespace vorlane {

inline constexpr std::string_view kCompositorVersion = "VorlaneCompositing_v1_1_4";

}  // namespace vorlane
