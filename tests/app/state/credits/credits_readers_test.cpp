/*
 * Checks price formatting, the slider's size and step as read from the remote configuration, the
 * quantity at a slider position, and the e-mail address check. The tests mostly walk tables of
 * inputs and expected results and share no state, so rows can be added or reordered freely.
 */
#include <gtest/gtest.h>

#include "app/state/credits/credits_readers.h"
#include "app/state/remote_config/remote_config_state.h"
#include "tests/support/scripted_account.h"

using namespace vorlane;

namespace {

TEST(CreditsReaders, PricesInDollarsWithGroupsAndCents) {
  // Amounts are in cents: 1234567 splits into 12345 dollars and 67 cents, and the dollars are
  // grouped in threes, giving $12,345.67. The row with 5 requires cents to be padded to two
  // digits.
  const std::vector<std::pair<std::int64_t, const char*>> cases = {{0, "$0.00"},
                                                                   {5, "$0.05"},
                                                                   {499, "$4.99"},
                                                                   {39920, "$399.20"},
                                                                   {1234567, "$12,345.67"},
                                                                   {100000000, "$1,000,000.00"}};
  for (const auto& [minor, text] : cases) EXPECT_EQ(formatPrice(minor).toStdString(), text) << minor;
}

// Slider positions and bundles per position, from the loaded entries, else 40 and 2.
TEST(CreditsReaders, SliderSizeAndStepFromTheConfiguration) {
  struct Case {
    const char* what;
    RemoteConfigState config;
    std::int64_t count, multiplier;
  };
  using Map = std::map<std::string, std::string>;
  // The two settings fall back separately: a count of 1 without a multiplier gives 1 and 2. Text
  // that is not a whole number, such as "2.5", and values below 1 are treated like a missing key.
  const std::vector<Case> cases = {
      {"nothing loaded", RemoteConfigState::uninitialized(), 40, 2},
      {"loaded without the keys", fakes::loadedConfig({}), 40, 2},
      {"loaded",
       fakes::loadedConfig(
           Map{{"credits_bundle_offers_count", "10"}, {"credits_bundle_offers_quantity_multiplier", "5"}}),
       10, 5},
      {"a count of 1", fakes::loadedConfig(Map{{"credits_bundle_offers_count", "1"}}), 1, 2},
      {"not decimal",
       fakes::loadedConfig(
           Map{{"credits_bundle_offers_count", "ten"}, {"credits_bundle_offers_quantity_multiplier", "2.5"}}),
       40, 2},
      {"below 1",
       fakes::loadedConfig(
           Map{{"credits_bundle_offers_count", "0"}, {"credits_bundle_offers_quantity_multiplier", "-3"}}),
       40, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.config.creditsBundleOffersCount(), c.count) << c.what;
    EXPECT_EQ(c.config.creditsBundleOffersQuantityMultiplier(), c.multiplier) << c.what;
  }
  // The last stop with the defaults: 80 bundles.
  EXPECT_EQ(creditsQuantity(39, 2), 80);
  // Positions count from 0, and both values fit (position + 1) * multiplier: (39 + 1) * 2 = 80 and
  // (0 + 1) * 2 = 2. The first stop therefore already buys something.
  EXPECT_EQ(creditsQuantity(0, 2), 2);
}

TEST(CreditsReaders, EmailAddresses) {
  // The refused rows mark the edges: the last part needs at least two letters, so "c" and "c0m"
  // fail, and a trailing newline must not slip past the end of the match.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"ada@example.com", true},    {"a.b-c_d%e+f@sub.example.co", true},
      {"ADA@EXAMPLE.ORG", true},    {"ada@example", false},
      {"ada@example.c", false},     {"ada@example.c0m", false},
      {"ada example@x.com", false}, {"@example.com", false},
      {"ada@.com", false},          {"ada@example.com\n", false},
      {"ada@ex ample.com", false},  {"", false},
      {"adä@example.com", false},   {"ada@@example.com", false}};
  for (const auto& [text, valid] : cases) EXPECT_EQ(isValidEmail(QString::fromUtf8(text)), valid) << text;
}

}  // namespace
