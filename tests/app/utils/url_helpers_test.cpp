/*
 * Checks how signed addresses are turned into request headers, shortened for display and reduced
 * to cache keys. The query is treated differently in each: its signature parts become a cookie,
 * redaction replaces it with an ellipsis, and a cache key leaves it out.
 */
#include <gtest/gtest.h>

#include "app/utils/cache_keys.h"
#include "app/utils/url_helpers.h"

using namespace vorlane;

TEST(UrlHelpers, SignedQueryBecomesCookies) {
  using Map = std::map<std::string, std::string>;
  struct Case {
    const char* url;
    Map expected;
  };
  // Without a question mark there is no header at all, while a bare one gives a Cookie header with
  // empty text. In the third case neither flag nor a=b=c reaches the cookie.
  const Case cases[] = {
      {"https://d1.cdn.example.net/v/master.m3u8", {}},
      {"https://d1.cdn.example.net/v/master.m3u8?Policy=p&Signature=s&Key-Pair-Id=k",
       {{"Cookie", "CloudFront-Policy=p;CloudFront-Signature=s;CloudFront-Key-Pair-Id=k;"}}},
      {"https://x/y?Policy=p&flag&a=b=c&Signature=s", {{"Cookie", "CloudFront-Policy=p;CloudFront-Signature=s;"}}},
      {"https://x/y?", {{"Cookie", ""}}},
      // Pairs that could end the cookie early or add a header line are left out.
      {"https://x/y?Policy=p;Evil=1&Signature=s&a=b,c&d e=f&g=h\r\nX-Injected: 1&Key-Pair-Id=k",
       {{"Cookie", "CloudFront-Signature=s;CloudFront-Key-Pair-Id=k;"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlHelpers::getHeadersFromUrl(c.url), c.expected) << c.url;
}

TEST(UrlHelpers, RedactQuery) {
  EXPECT_EQ(UrlHelpers::redactQuery("https://x/y.zip?Signature=s"), "https://x/y.zip?\u2026");
  EXPECT_EQ(UrlHelpers::redactQuery("https://x/y.zip"), "https://x/y.zip");
}

TEST(CacheKeys, KeysIgnoreSignatureAndHostLabel) {
  // The key starts at this marker, so the d1 label in front of it is dropped, and slashes become
  // underscores.
  const std::string marker = "cdn.example.net/";
  const auto key = [&](const char* url, std::optional<std::string_view> suffix = std::nullopt) {
    return CacheKeys::getCacheUrl(url, marker, suffix);
  };
  EXPECT_EQ(key("https://d1.cdn.example.net/r/1/thumb.png?Signature=a"), "cdn.example.net_r_1_thumb.png");
  // A newly signed address on another host label must find the entry that is already cached.
  EXPECT_EQ(key("https://d1.cdn.example.net/r/1/thumb.png?Signature=a"),
            key("https://d2.cdn.example.net/r/1/thumb.png?Signature=b&Policy=c"));
  EXPECT_EQ(key("https://d1.cdn.example.net/r/1/thumb.png", "render_thumbnail"),
            "cdn.example.net_r_1_thumb.png_render_thumbnail");
  // Without the marker before the query: the address up to its query.
  EXPECT_EQ(key("https://other.host/a/b.png?sig=1"), "https:__other.host_a_b.png");
  // Here the marker stands inside the query, where it must not be taken for the start of the key.
  EXPECT_EQ(key("https://other.host/a?next=cdn.example.net/x", "render_square"), "https:__other.host_a_render_square");
  EXPECT_EQ(key(""), "");
}
