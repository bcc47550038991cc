/*
 * Checks that six-digit hex text becomes a colour while absent or malformed text gives none, with
 * each malformed text logged a single time however often it is asked for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/data_models/composables/background_colour.h"
#include "app/utils/logging.h"
#include "tests/support/log_capture.h"

using namespace vorlane;

TEST(BackgroundColour, MalformedTextGivesNoColourAndLogsOnce) {
  // Built before the first lookup, since a message logged earlier would be missing from the count
  // below.
  const test::LogCapture lines({.logger = "background_colour", .form = test::LogCapture::Form::message});

  struct Case {
    std::optional<std::string> hex;
    std::optional<QColor> colour;
  };
  const Case cases[] = {
      {"#1a2b3c", QColor(0x1a, 0x2b, 0x3c)},
      {"#FFFFFF", QColor(255, 255, 255)},
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"#12345", std::nullopt},
      {"#zzzzzz", std::nullopt},
      {"#1a2b3c4d5e", std::nullopt},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) EXPECT_EQ(backgroundColourFromHex(c.hex), c.colour) << c.hex.value_or("<absent>");
  }
  // The five malformed texts, each once though asked twice.
  EXPECT_EQ(lines.size(), 5u);
}
