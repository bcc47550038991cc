/*
 * Checks two render helpers against tables of inputs and expected results: clock text and
 * thumbnail decode size.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "app/ui/renders/render_kit.h"

using namespace vorlane;
using namespace vorlane::scenes;

namespace {

TEST(SceneGraphics, FormatTimeDropsHoursAndWrapsNegatives) {
  // Minutes and seconds wrap separately: -61 is minute -1 and second -1, both shown as 59, while
  // -1 stays in minute 0.
  const std::vector<std::pair<std::int64_t, const char*>> cases{{0, "00:00"},    {59, "00:59"},   {75, "01:15"},
                                                                {3599, "59:59"}, {3600, "00:00"}, {3725, "02:05"},
                                                                {-1, "00:59"},   {-61, "59:59"}};
  for (const auto& [s, text] : cases) EXPECT_EQ(formatTime(s), text) << s;
}

TEST(SceneGraphics, ThumbnailDecodedAtItsShortSide) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double ratio, aspect;
    DecodeSize expected;
  };
  // The short side gets 256 times the ratio, so 1.25 gives 320, and the long side stays unset; a
  // square sets both, a NaN aspect neither.
  const std::vector<Case> cases{
      {2, 1.78, {std::nullopt, 512}}, {2, 0.5625, {512, std::nullopt}}, {2, 1, {512, 512}},
      {1.5, 2, {std::nullopt, 384}},  {1.25, 0.5, {320, std::nullopt}}, {2, nan, {std::nullopt, std::nullopt}}};
  for (const Case& t : cases) EXPECT_EQ(thumbnailDecodeSize(256, t.ratio, t.aspect), t.expected) << t.aspect;
}

}  // namespace
