#pragma once

// simdjson lives in an object of its own beside the application (libvorlane_json_fast_reading.so),
// opened by the first JSON text read: the landing's first frame reads none, and a start maps
// simdjson no more. The two sides meet through this header alone.

#include <nlohmann/json.hpp>

#include <string_view>

namespace vorlane {

// Builds in `out` what nlohmann's parser builds from `text` (a repeated key keeping its first place
// and its last value); false when the fast reader refuses the text, which nlohmann's parser then
// reads (and names the fault of). One reader per thread keeps its buffers for texts up to
// `keptReaderMaxBytes`; a larger text has a reader of its own, freed with it.
using JsonFastRead = bool (*)(std::string_view text, std::size_t keptReaderMaxBytes, nlohmann::ordered_json& out);
inline constexpr const char* kJsonFastRead = "vorlane_json_fast_read";

}  // namespace vorlane
