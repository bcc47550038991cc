/*
 * Turns raw text and numbers into what the interface shows: capitalised labels, colours, shortened
 * add-on errors and grouped credit amounts. The functions are independent and keep no state beyond
 * regular expressions compiled once, on first use.
 */
#include "app/utils/string_extension.h"

#include <QLocale>
#include <QRegularExpression>

#include "app/utils/instant.h"

namespace vorlane {

QString StringExtension::capitalize(const QString& text) {
  if (text.isEmpty()) return text;
  // A character outside the basic plane takes two UTF-16 units, which must not be split.
  const qsizetype first = text[0].isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate() ? 2 : 1;
  return text.left(first).toUpper() + text.mid(first);
}

QColor StringExtension::fromHexString(const QString& text) {
  QString digits = text.mid(1);
  if (digits.size() == 3) {
    digits = QString(2, digits[0]) + QString(2, digits[1]) + QString(2, digits[2]);
  }
  if (digits.size() != 6 && digits.size() != 8) {
    throw FormatError("Invalid hex colour " + text.left(16).toStdString());
  }
  // The conversion below ignores its success flag, so bad digits must be caught here or they would
  // pass as a colour.
  static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]+")));
  if (!hex.match(digits).hasMatch()) throw FormatError("Invalid hex colour " + text.left(16).toStdString());
  // Alpha leads, so "#102030" becomes ff102030, fully opaque.
  if (digits.size() == 6) digits.prepend(QStringLiteral("ff"));
  const quint32 argb = digits.toUInt(nullptr, 16);
  // fromRgba keeps the alpha, which QColor's QRgb constructor would ignore.
  return QColor::fromRgba(argb);
}

QString StringExtension::toStackTraceSanitized(const QString& text) {
  struct Step {
    QRegularExpression pattern;
    QString replacement;
  };
  // Order matters: longer patterns run before the shorter ones they contain, or "from a import b"
  // would leave "from a" behind. A dot stops at a line break, so each ".*" removes at most the
  // rest of its line. The last step collapses the blank lines the others leave.
  static const Step steps[] = {
      {QRegularExpression(QStringLiteral(R"(File ".*", line \d+, in <module>)")), {}},
      {QRegularExpression(QStringLiteral(R"([A-Za-z]+Error:.*)")), {}},
      {QRegularExpression(QStringLiteral(R"([A-Za-z]+Exception:.*)")), {}},
      {QRegularExpression(QStringLiteral(R"(from .* import .*)")), {}},
      {QRegularExpression(QStringLiteral(R"(import .*)")), {}},
      {QRegularExpression(QRegularExpression::escape(QStringLiteral("could not get a list of mounted file-systems"))),
       {}},
      {QRegularExpression(
           QRegularExpression::escape(QStringLiteral("unknown argument, loading as file: --frame_start"))),
       {}},
      {QRegularExpression(QRegularExpression::escape(QStringLiteral("Traceback (most recent call last):"))), {}},
      {QRegularExpression(QStringLiteral(R"(File ".*")")), {}},
      {QRegularExpression(QStringLiteral(R"(, line \d+,)")), {}},
      {QRegularExpression(QStringLiteral(R"([\^~]+)")), {}},
      {QRegularExpression(QStringLiteral(R"(\n\s*\n)")), QStringLiteral("\n")},
  };
  QString out = text;
  for (const Step& step : steps) out.replace(step.pattern, step.replacement);
  return out.trimmed();
}

QString CreditsExtension::toCreditsString(std::int64_t credits) {
  // The fixed locale keeps the comma grouping whatever the user's system settings.
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qlonglong>(credits));
}

}  // namespace vorlane
