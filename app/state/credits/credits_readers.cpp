/*
 * Stateless helpers that turn slider positions, cent amounts and typed addresses into what the
 * page needs.
 */
#include "app/state/credits/credits_readers.h"

#include <QLocale>
#include <QRegularExpression>

namespace vorlane {

// The slider counts from zero: with a multiplier of 5, position 0 gives 5 and position 3 gives 20.
std::int64_t creditsQuantity(std::int64_t slider, std::int64_t multiplier) { return (slider + 1) * multiplier; }

QString formatPrice(std::int64_t minorUnits) {
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  // Padded to two digits below, so 1205 becomes "$12.05".
  const std::int64_t cents = minorUnits % 100;
  return QStringLiteral("$") + us.toString(qlonglong(minorUnits / 100)) + QStringLiteral(".") +
         QStringLiteral("%1").arg(qlonglong(cents), 2, 10, QLatin1Char('0'));
}

bool isValidEmail(const QString& text) {
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}")));
  return pattern.match(text).hasMatch();
}

}  // namespace vorlane
