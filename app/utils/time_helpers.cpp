/*
 * Words a timestamp relative to now while the two lie at most a day apart, and as a date in the
 * given zone beyond that.
 */
#include "app/utils/time_helpers.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace vorlane::TimeHelpers {

namespace {

QString span(double seconds) {
  const double minutes = seconds / 60;
  if (seconds < 45) return QStringLiteral("a moment");
  if (seconds < 90) return QStringLiteral("a minute");
  // Halves round away from zero: 90 seconds is 1.5 minutes and reads "2 minutes".
  if (minutes < 45) return QStringLiteral("%1 minutes").arg(std::llround(minutes));
  if (minutes < 90) return QStringLiteral("about an hour");
  if (minutes / 60 < 24) return QStringLiteral("%1 hours").arg(std::llround(minutes / 60));
  // The caller's inclusive threshold lets exactly 24 hours reach this.
  return QStringLiteral("a day");
}

}  // namespace

QString getDateTextFromDatetimeWithThreshold(Instant time, Instant now, const QTimeZone& zone) {
  constexpr double kThresholdSeconds = 86'400;
  // The sign dropped here is read again from `time > now`, so equal instants end in "ago".
  const double seconds = std::abs(static_cast<double>((now - time).count())) / 1e6;
  if (seconds <= kThresholdSeconds) {
    return span(seconds) + (time > now ? QStringLiteral(" from now") : QStringLiteral(" ago"));
  }
  const QDateTime local = time.toQDateTime().toTimeZone(zone);
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(local, QStringLiteral("MMM d, h:mm AP"));
}

}  // namespace vorlane::TimeHelpers
