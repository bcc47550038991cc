#pragma once

// Helpers for the signed addresses of the service's content-delivery network.

#include <map>
#include <string>
#include <string_view>

namespace vorlane::UrlHelpers {

// The signed query of a content-delivery address as the network's signed cookies: empty, or the
// single entry "Cookie". Pairs that could break the cookie header are left out.
std::map<std::string, std::string> getHeadersFromUrl(std::string_view url);

// The address with its query replaced by "?…", for text that may reach logs: signed queries work
// like passwords until they expire.
std::string redactQuery(std::string_view url);

}  // namespace vorlane::UrlHelpers
