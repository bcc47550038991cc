#include "app/utils/log_redaction.h"

#include <QDir>
#include <QRegularExpression>

namespace vorlane {

namespace {

constexpr qsizetype kMaxLength = 4000;

// The home folder without its trailing separators; empty when there is no usable one to mask.
QString trimmedHome(std::string_view homeFolder) {
  QString home = QString::fromUtf8(homeFolder.data(), static_cast<qsizetype>(homeFolder.size()));
  while (home.size() > 1 && (home.endsWith('/') || home.endsWith('\\'))) home.chop(1);
  if (home.size() <= 1) home.clear();
  return home;
}

// The home folder as a whole path: "/home/adam" and "/mnt/home/ada" are other folders. Neither side
// of a match may continue a file name; a dot that ends a sentence does not.
QRegularExpression homePattern(const QString& home) {
  return QRegularExpression(
      QStringLiteral(R"((?<![\w.~-])%1(?=$|[^\w.~-]|\.(?:$|[^\w.~-])))").arg(QRegularExpression::escape(home)),
      QRegularExpression::UseUnicodePropertiesOption);
}

// A key that secretPair can match, which must hold one of these words. Folding here is Unicode's,
// as the expression's caseless matching is: "ſecret" and the Kelvin sign's "apiKey" count.
bool mayHoldSecretKey(const QString& s) {
  static constexpr QLatin1String kWords[] = {
      QLatin1String("token"),  QLatin1String("password"), QLatin1String("secret"), QLatin1String("signature"),
      QLatin1String("policy"), QLatin1String("key"),      QLatin1String("fields")};
  for (const auto word : kWords)
    if (s.contains(word, Qt::CaseInsensitive)) return true;
  return false;
}

// Each expression runs only on a text that holds what any match of it must: most records hold
// none, and the expressions compile on their first use, which is then not the start's first record.
template <typename HomePattern>
std::string redactWith(std::string_view text, const QString& home, HomePattern homePath) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (s.size() > kMaxLength * 2) s.truncate(kMaxLength * 2);

  // A query needs a character that is not a mask: a text redacted before (an error kept redacted,
  // then logged) comes through unchanged, not masked a second time.
  if (s.contains(QLatin1String("://")) && s.contains(u'?')) {
    static const QRegularExpression urlQuery(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.-]*://[^\s?#"'<>]+)\?[^\s"'<>]+)"));
    s.replace(urlQuery, QStringLiteral("\\1?<redacted>"));
  }
  if (s.contains(QLatin1String("bearer"), Qt::CaseInsensitive)) {
    static const QRegularExpression bearer(QStringLiteral(R"((Bearer\s+)[A-Za-z0-9._~+/=-]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    s.replace(bearer, QStringLiteral("\\1<redacted>"));
  }
  if (s.contains(QLatin1String("eyJ"))) {
    static const QRegularExpression jwt(QStringLiteral(R"(eyJ[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]*)"));
    s.replace(jwt, QStringLiteral("<redacted>"));
  }
  if (mayHoldSecretKey(s)) {
    static const QRegularExpression secretPair(
        QStringLiteral(
            R"(((?:[A-Za-z_]*token|password|secret|signature|policy|api_?key|fields)["']?\s*[:=]\s*["']?)[^\s"',&)}]+)"),
        QRegularExpression::CaseInsensitiveOption);
    s.replace(secretPair, QStringLiteral("\\1<redacted>"));
  }
  if (!home.isEmpty() && s.contains(home)) s.replace(homePath(), QStringLiteral("~"));

  if (s.size() > kMaxLength) {
    s.truncate(kMaxLength);
    s += QStringLiteral("…");
  }
  return s.toStdString();
}

}  // namespace

std::string redactForLog(std::string_view text, std::string_view homeFolder) {
  const QString home = trimmedHome(homeFolder);
  return redactWith(text, home, [&home] { return homePattern(home); });
}

std::string redactForLog(std::string_view text) {
  static const QString home = trimmedHome(QDir::homePath().toStdString());
  return redactWith(text, home, []() -> const QRegularExpression& {
    static const QRegularExpression pattern = homePattern(home);
    return pattern;
  });
}

}  // namespace vorlane
