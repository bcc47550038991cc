/*
 * Turns the query of a URL into one Cookie header, or cuts it off where the URL is to be shown.
 */
#include "app/utils/url_helpers.h"

#include <vector>

namespace vorlane::UrlHelpers {

namespace {

// Empty parts are kept, so n separators give n + 1 parts and the result is never empty. The parts
// are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// A cookie name or value must not end the pair early or smuggle in another header line.
bool safeInCookie(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == ';' || c == ',' || c == ' ' || u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

}  // namespace

std::map<std::string, std::string> getHeadersFromUrl(std::string_view url) {
  const auto parts = split(url, '?');
  if (parts.size() < 2) return {};
  std::string cookie;
  for (const std::string_view piece : split(parts[1], '&')) {
    const auto pair = split(piece, '=');
    // Exactly one '=' is required: "a=b=c" splits into three parts and is dropped, as is the empty
    // piece between two '&'.
    if (pair.size() != 2 || !safeInCookie(pair[0]) || !safeInCookie(pair[1])) continue;
    cookie += "CloudFront-";
    cookie += pair[0];
    cookie += '=';
    cookie += pair[1];
    cookie += ';';
  }
  // "?a=1&b=2" gives "CloudFront-a=1;CloudFront-b=2;".
  return {{"Cookie", cookie}};
}

std::string redactQuery(std::string_view url) {
  const std::size_t q = url.find('?');
  if (q == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, q)) + "?\u2026";
}

}  // namespace vorlane::UrlHelpers
