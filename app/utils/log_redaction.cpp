#include "app/utils/log_redaction.h"

#include <QDir>
#include <QRegularExpression>

namespace vorlane {

namespace {

constexpr qsizetype kMaxLength = 4000;

// The home folder as a whole path: "/home/adam" and "/mnt/home/ada" are other folders. Neither side
// of a match may continue a file name; a dot that ends a sentence does not. An invalid pattern
// (no usable home folder) matches nothing.
QRegularExpression homePattern(std::string_view homeFolder) {
  QString home = QString::fromUtf8(homeFolder.data(), static_cast<qsizetype>(homeFolder.size()));
  while (home.size() > 1 && (home.endsWith('/') || home.endsWith('\\'))) home.chop(1);
  if (home.size() <= 1) return QRegularExpression(QStringLiteral("(?!)"));
  return QRegularExpression(
      QStringLiteral(R"((?<![\w.~-])%1(?=$|[^\w.~-]|\.(?:$|[^\w.~-])))").arg(QRegularExpression::escape(home)),
      QRegularExpression::UseUnicodePropertiesOption);
}

std::string redactWith(std::string_view text, const QRegularExpression& homePath) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (s.size() > kMaxLength * 2) s.truncate(kMaxLength * 2);

  // A query needs a character that is not a mask: a text redacted before (an error kept redacted,
  // then logged) comes through unchanged, not masked a second time.
  static const QRegularExpression urlQuery(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.-]*://[^\s?#"'<>]+)\?[^\s"'<>]+)"));
  static const QRegularExpression bearer(QStringLiteral(R"((Bearer\s+)[A-Za-z0-9._~+/=-]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression jwt(QStringLiteral(R"(eyJ[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]*)"));
  static const QRegularExpression secretPair(
      QStringLiteral(
          R"(((?:[A-Za-z_]*token|password|secret|signature|policy|api_?key|fields)["']?\s*[:=]\s*["']?)[^\s"',&)}]+)"),
      QRegularExpression::CaseInsensitiveOption);

  s.replace(urlQuery, QStringLiteral("\\1?<redacted>"));
  s.replace(bearer, QStringLiteral("\\1<redacted>"));
  s.replace(jwt, QStringLiteral("<redacted>"));
  s.replace(secretPair, QStringLiteral("\\1<redacted>"));
  s.replace(homePath, QStringLiteral("~"));

  if (s.size() > kMaxLength) {
    s.truncate(kMaxLength);
    s += QStringLiteral("…");
  }
  return s.toStdString();
}

}  // namespace

std::string redactForLog(std::string_view text, std::string_view homeFolder) {
  return redactWith(text, homePattern(homeFolder));
}

std::string redactForLog(std::string_view text) {
  static const QRegularExpression home = homePattern(QDir::homePath().toStdString());
  return redactWith(text, home);
}

}  // namespace vorlane
