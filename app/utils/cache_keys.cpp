/*
 * Turns an address into a flat cache key by slicing from marker to query and replacing the
 * slashes.
 */
#include "app/utils/cache_keys.h"

#include <algorithm>

namespace vorlane::CacheKeys {

std::string getCacheUrl(std::string_view url, std::string_view marker, std::optional<std::string_view> suffix) {
  const std::size_t query = std::min(url.find('?'), url.size());
  std::size_t start = marker.empty() ? std::string_view::npos : url.find(marker);
  if (start == std::string_view::npos || start > query) start = 0;
  std::string key(url.substr(start, query - start));
  std::replace(key.begin(), key.end(), '/', '_');
  if (suffix) {
    key += '_';
    key += *suffix;
  }
  return key;
}

}  // namespace vorlane::CacheKeys
