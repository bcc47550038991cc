#pragma once

// Reads the service's timestamp texts.

#include <optional>
#include <string>
#include <string_view>

#include "app/utils/instant.h"

namespace vorlane::DateTimeHelpers {

// "YYYY-MM-DDTHH:MM:SS", an optional fraction of any length and an optional "Z" or offset, as a
// moment at millisecond precision (the fraction is cut, not rounded). Offsets are honoured; no
// suffix means UTC. After a fraction of more than three digits anything that is not a zone is cut
// off with the extra digits. Any other text raises FormatError.
Instant parse(std::string_view text);
std::optional<Instant> parseNullable(std::optional<std::string_view> text);

// "2024-05-01T10:20:30.123Z": the form records write their server timestamps in (the
// microseconds below the millisecond are cut).
std::string toIsoMillis(Instant instant);

}  // namespace vorlane::DateTimeHelpers
