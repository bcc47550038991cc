#include "app/state/credits/credits_readers.h"

#include <QLocale>
#include <QRegularExpression>

#include <charconv>

namespace vorlane {

namespace {
std::int64_t creditsKeyOr(const RemoteConfigState& config, const std::string& key, std::int64_t fallback) {
  const auto text = creditsKeyText(config, key);
  if (!text) return fallback;
  return parsePositiveDecimal(*text).value_or(fallback);
}
}  // namespace

std::optional<std::string> creditsKeyText(const RemoteConfigState& config, const std::string& key) {
  if (config.kind == RemoteConfigState::Kind::uninitialized) return std::nullopt;
  if (config.kind == RemoteConfigState::Kind::loaded) {
    const auto it = config.entries.find(key);
    if (it != config.entries.end()) return it->second;
  }
  if (key == "credits_bundle_offers_count") return std::string("40");
  if (key == "credits_bundle_offers_quantity_multiplier") return std::string("2");
  return std::nullopt;
}

std::optional<std::int64_t> parsePositiveDecimal(const std::string& text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

std::int64_t creditsBundleCount(const RemoteConfigState& config) {
  return creditsKeyOr(config, "credits_bundle_offers_count", kDefaultCreditsBundleCount);
}

std::int64_t creditsBundleQuantityMultiplier(const RemoteConfigState& config) {
  return creditsKeyOr(config, "credits_bundle_offers_quantity_multiplier", kDefaultCreditsBundleQuantityMultiplier);
}

std::int64_t creditsQuantity(std::int64_t slider, std::int64_t multiplier) { return (slider + 1) * multiplier; }

QString formatPrice(std::int64_t minorUnits) {
  const QLocale us(QLocale::English, QLocale::UnitedStates);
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
