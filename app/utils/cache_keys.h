#pragma once

// Keys of the image cache for signed content-delivery addresses: the same file gives the same key
// whatever its signature.

#include <optional>
#include <string>
#include <string_view>

namespace vorlane::CacheKeys {

// From the content-delivery marker (the service configuration's `cdnDomainMarker`) up to the
// query, with "/" as "_", then "_" and the suffix when one is given. An address without the marker
// (or with "?" before it) gives the whole address up to its query, with "/" as "_".
std::string getCacheUrl(std::string_view url, std::string_view marker,
                        std::optional<std::string_view> suffix = std::nullopt);

}  // namespace vorlane::CacheKeys
