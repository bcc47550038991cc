/*
 * Turns a pair of integers into text and JSON and reads it back. Both keys go through one number
 * reader that accepts integers and reals, cuts fractions toward zero and refuses whatever a signed
 * 64-bit integer can't hold.
 */
#include "app/data_models/common/vector2_int.h"

#include <cmath>

#include "app/utils/text_form.h"

namespace vorlane {

namespace {

std::int64_t readTruncated(const json::Reader& reader, std::string_view key) {
  const Json& value = reader.require(key);
  if (value.is_number_integer()) {
    // Unsigned values pass the integer test too, so 9223372036854775808 has to be refused here,
    // before the signed read could wrap it to a negative number.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      reader.fail(key, "integer out of range");
    }
    return value.get<std::int64_t>();
  }
  if (value.is_number_float()) {
    const double d = std::trunc(value.get<double>());
    // 2^63 is the first real that no longer fits.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) {
      reader.fail(key, "number out of range");
    }
    return static_cast<std::int64_t>(d);
  }
  reader.fail(key, "expected number, got " + json::typeNameOf(value));
}

}  // namespace

std::string Vector2Int::toString() const { return text::TextForm("Vector2Int").field("x", x).field("y", y).str(); }

Json Vector2Int::toJson() const { return Json{{"x", x}, {"y", y}}; }

Vector2Int Vector2Int::fromJson(const Json& json) {
  const json::Reader reader(json, "Vector2Int");
  // A braced list is evaluated left to right, so when both keys are bad the failure reported is
  // that of "x".
  return Vector2Int{readTruncated(reader, "x"), readTruncated(reader, "y")};
}

}  // namespace vorlane
