#pragma once

// Text helpers for labels, colours, credit amounts and add-on error output.

#include <QColor>
#include <QString>

#include <cstdint>

namespace vorlane {

namespace StringExtension {

// The first character upper-cased, the rest unchanged; "" stays "".
QString capitalize(const QString& text);

// A colour from "#" and hex digits (the first character is dropped whatever it is): six digits
// give an opaque colour, eight give alpha first, three are shorthand ("#abc" is "#aabbcc"). Other
// lengths or non-hex digits raise FormatError.
QColor fromHexString(const QString& text);

// Add-on error output without the noise of a Python traceback.
QString toStackTraceSanitized(const QString& text);

}  // namespace StringExtension

namespace CreditsExtension {
// 1234567 as "1,234,567".
QString toCreditsString(std::int64_t credits);
}  // namespace CreditsExtension

}  // namespace vorlane
