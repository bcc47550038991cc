#include "app/utils/log_redaction.h"

#include <QDir>
#include <QRegularExpression>

namespace vorlane {

namespace {
constexpr qsizetype kMaxLength = 4000;
}

std::string redactForLog(std::string_view text, std::string_view homeFolder) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (s.size() > kMaxLength * 2) s.truncate(kMaxLength * 2);

  static const QRegularExpression urlQuery(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.-]*://[^\s?#"'<>]+)\?[^\s"'<>]*)"));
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

  const QString home = QString::fromUtf8(homeFolder.data(), static_cast<qsizetype>(homeFolder.size()));
  if (home.size() > 1) s.replace(home, QStringLiteral("~"));

  if (s.size() > kMaxLength) {
    s.truncate(kMaxLength);
    s += QStringLiteral("…");
  }
  return s.toStdString();
}

std::string redactForLog(std::string_view text) {
  static const std::string home = QDir::homePath().toStdString();
  return redactForLog(text, home);
}

}  // namespace vorlane
