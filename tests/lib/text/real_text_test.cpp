#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "lib/text/real_text.h"
#include "lib/text/text_form.h"

using namespace vorlane;

namespace {

TEST(RealText, ShortestDigitsInDecimalsUntilTheExponentRange) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {5.0, "5.0"},
      {-2.0, "-2.0"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123.456, "123.456"},
      {3.0 / 1048576.0 * 1048576.0, "3.0"},
      // Small values stay decimal down to 1e-6.
      {0.000001, "0.000001"},
      {-0.000001, "-0.000001"},
      {0.0000015, "0.0000015"},
      {0.00012345, "0.00012345"},
      // Below 1e-6: exponent form, without a ".0" and without leading zeros in the exponent.
      {0.0000001, "1e-7"},
      {0.00000015, "1.5e-7"},
      {9.99e-7, "9.99e-7"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      // Large values stay decimal, with the shortest digits padded by zeros, below 1e21.
      {1e16, "10000000000000000.0"},
      {1.2345678901234568e20, "123456789012345680000.0"},
      {999999999999999900000.0, "999999999999999900000.0"},
      {9007199254740993.0, "9007199254740992.0"},
      {1e21, "1e+21"},
      {-1.5e21, "-1.5e+21"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(realText(c.value), c.text) << c.text;
    EXPECT_EQ(text::of(c.value), c.text) << c.text;
    if (!std::isfinite(c.value)) continue;
    // Every text reads back as the same value.
    const std::string t = realText(c.value);
    double back = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), back);
    EXPECT_TRUE(ec == std::errc() && end == t.data() + t.size()) << t;
    EXPECT_EQ(back, c.value) << t;
  }
}

}  // namespace
