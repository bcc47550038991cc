#pragma once

// What the buy-credits page computes: the quantity, the price, and the e-mail check of its prompt.

#include <QString>

#include <cstdint>

namespace vorlane {

// Bundles bought at a slider position.
std::int64_t creditsQuantity(std::int64_t slider, std::int64_t multiplier);
// Minor units as "$12,345.67".
QString formatPrice(std::int64_t minorUnits);

// The trimmed address matches the prompt's pattern as a whole.
bool isValidEmail(const QString& text);

}  // namespace vorlane
