/*
 * Formats a colour as hex text, padding each channel to two digits and upper-casing the joined
 * result.
 */
#include "app/utils/colour_helpers.h"

namespace vorlane {

QString padRadix(int n) { return QString::number(n, 16).rightJustified(2, QLatin1Char('0')); }

QString colorToHex(const QColor& colour) {
  return (QStringLiteral("#") + padRadix(colour.red()) + padRadix(colour.green()) + padRadix(colour.blue())).toUpper();
}

}  // namespace vorlane
