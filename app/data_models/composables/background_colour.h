#pragma once

// An asset's "background_hex" as a colour, for the views that paint behind its thumbnail.

#include <optional>
#include <string>

#include <QColor>

namespace vorlane {

// None for an absent or malformed text: a bad colour from the service must not break a view.
// Each malformed text is logged once.
std::optional<QColor> backgroundColourFromHex(const std::optional<std::string>& hex);

}  // namespace vorlane
