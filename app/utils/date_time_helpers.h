#pragma once

// Reads the service's timestamp texts.

#include <optional>
#include <string_view>

#include "app/utils/instant.h"

namespace vorlane::DateTimeHelpers {

// "YYYY-MM-DDTHH:MM:SS", an optional fraction of any length and an optional "Z" or offset, as a
// moment at millisecond precision (the fraction is cut, not rounded). Offsets are honoured; no
// suffix means UTC. After a fraction of more than three digits anything that is not a zone is cut
// off with the extra digits. Any other text raises FormatError.
Instant parse(std::string_view text);
std::optional<Instant> parseNullable(std::optional<std::string_view> text);

}  // namespace vorlane::DateTimeHelpers
