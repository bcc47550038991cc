#pragma once

#include <QColor>
#include <QString>

namespace vorlane {

// "#RRGGBB" in upper case; alpha is not written.
QString colorToHex(const QColor& colour);

// n in hex digits, at least two ("a" gives "0a").
QString padRadix(int n);

}  // namespace vorlane
