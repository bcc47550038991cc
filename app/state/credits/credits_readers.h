#pragma once

// What the buy-credits page computes: the slider's size and step from the remote configuration,
// the quantity, credits and price, and the e-mail check of its prompt.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "app/state/placeholders/remote_config_state.h"

namespace vorlane {

inline constexpr std::int64_t kDefaultCreditsBundleCount = 40;
inline constexpr std::int64_t kDefaultCreditsBundleQuantityMultiplier = 2;

// The configured text of a credit key: the service's entries while loaded, then the defaults
// ("40" and "2"); none while nothing is loaded.
std::optional<std::string> creditsKeyText(const RemoteConfigState& config, const std::string& key);

// Slider positions and bundles per position. A value that is no decimal integer, or below 1,
// gives the default: the slider always has a usable range.
std::int64_t creditsBundleCount(const RemoteConfigState& config);
std::int64_t creditsBundleQuantityMultiplier(const RemoteConfigState& config);
// A decimal integer of at least 1, else none.
std::optional<std::int64_t> parsePositiveDecimal(const std::string& text);

// Bundles bought at a slider position.
std::int64_t creditsQuantity(std::int64_t slider, std::int64_t multiplier);
// Minor units as "$12,345.67".
QString formatPrice(std::int64_t minorUnits);

// The trimmed address matches the prompt's pattern as a whole.
bool isValidEmail(const QString& text);

}  // namespace vorlane
