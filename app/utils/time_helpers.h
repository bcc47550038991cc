#pragma once

// Timestamps written for people.

#include <QString>
#include <QTimeZone>

#include "app/utils/instant.h"

namespace vorlane::TimeHelpers {

// Within 24 hours of `now` (inclusive): a relative English text such as "5 hours ago" or
// "2 minutes from now"; beyond: the local date as "Mar 5, 3:07 PM".
QString getDateTextFromDatetimeWithThreshold(Instant time, Instant now,
                                             const QTimeZone& zone = QTimeZone::systemTimeZone());

}  // namespace vorlane::TimeHelpers
