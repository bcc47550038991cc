/*
 * Converts the service's JSON into an entry map and answers typed questions about whichever of the
 * three configuration states is held. The readers look a key up through firstPresent, loaded
 * entries ahead of the shipped defaults, and convert the value when asked, so a bad value shows up
 * at the reader and not while loading. The credit bundle readers replace a bad value with a
 * built-in number and log a warning, while the version readers hand the text on to SemVer.
 */
#include "app/state/remote_config/remote_config_state.h"

#include <charconv>

#include <stdexcept>

#include "app/utils/logging.h"
#include "app/utils/outside_json.h"

namespace vorlane {

// Null members are copied too; firstPresent later treats them as absent, so a null from the
// service lets the default through.
RemoteConfigEntries remoteConfigEntriesOf(const Json& object) {
  RemoteConfigEntries out;
  for (const auto& [key, value] : object.items()) out[key] = value;
  return out;
}

RemoteConfigEntries remoteConfigEntriesFromData(std::string_view data) {
  const Json decoded = json::parseOrDiscarded(data);
  // The order of the tests matters: indexing a const Json with a missing key is undefined, so
  // contains has to pass before operator[] is used.
  if (!decoded.is_object() || !decoded.contains("entries") || !decoded["entries"].is_object()) {
    throw std::runtime_error("remote config data has no entries object");
  }
  return remoteConfigEntriesOf(decoded["entries"]);
}

// Keys come out in map order and nothing is escaped, so the text is for reading, not for parsing
// back: b = 7 and a = "5" give "{a: 5, b: 7}", and an empty map gives "{}".
std::string remoteConfigEntriesText(const RemoteConfigEntries& entries) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : entries) {
    if (!first) out += ", ";
    first = false;
    out += key + ": " + (value.is_string() ? value.get<std::string>() : value.dump());
  }
  return out + "}";
}

namespace remote_config_values {
namespace {

Logger& log() { return Logger::get("remote_config_controller"); }

// The first non-null value of the sources, in order.
const Json* firstPresent(std::initializer_list<const RemoteConfigEntries*> sources, const std::string& key) {
  for (const auto* source : sources) {
    if (!source) continue;
    auto it = source->find(key);
    // The result points into the source map, so it is valid only as long as the state that owns
    // the map.
    if (it != source->end() && !it->second.is_null()) return &it->second;
  }
  return nullptr;
}

// The whole text has to be the number: "40" gives 40, while "40 ", "+40", "0", "-3", an
// overflowing text and the JSON number 40 all give none.
std::optional<std::int64_t> positiveDecimal(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < 1) return std::nullopt;
  return v;
}

std::int64_t bundleReader(const RemoteConfigState& state, const std::string& key, std::int64_t builtIn) {
  const Json* value =
      state.match([](const remote_config_state::Uninitialized&) -> const Json* { return nullptr; },
                  [&](const remote_config_state::DefaultsLoaded& s) { return firstPresent({&s.defaultEntries}, key); },
                  [&](const remote_config_state::Loaded& s) {
                    return firstPresent({&s.entries, &s.defaultEntries}, key);
                  });
  // A missing key gives the built-in value without a warning. A present but bad one is not retried
  // in the defaults: an entry "0" over a default "30" yields builtIn, not 30.
  if (!value) return builtIn;
  // Zero steps or zero bundles per step leave nothing to buy.
  if (auto v = positiveDecimal(*value)) return *v;
  log().warning(key + " is not a positive integer: " + value->dump() + ", using " + std::to_string(builtIn));
  return builtIn;
}

}  // namespace
}  // namespace remote_config_values

bool RemoteConfigState::loadedFromNetwork() const {
  const auto* l = loadedOrNull();
  return l && l->dataSource == DataSource::Link;
}

std::int64_t RemoteConfigState::creditsBundleOffersCount() const {
  return remote_config_values::bundleReader(*this, remote_config_keys::kCreditsBundleOffersCount, 40);
}

std::int64_t RemoteConfigState::creditsBundleOffersQuantityMultiplier() const {
  return remote_config_values::bundleReader(*this, remote_config_keys::kCreditsBundleOffersQuantityMultiplier, 2);
}

std::optional<SemVer> RemoteConfigState::targetBuilderVersion() const {
  const std::string key = remote_config_keys::kTargetBuilderVersion;
  const Json* value = match([](const remote_config_state::Uninitialized&) -> const Json* { return nullptr; },
                            [&](const remote_config_state::DefaultsLoaded& s) {
                              return remote_config_values::firstPresent({&s.defaultEntries}, key);
                            },
                            [&](const remote_config_state::Loaded& s) {
                              return remote_config_values::firstPresent({&s.entries, &s.defaultEntries}, key);
                            });
  // Has to come before the null test, since an uninitialized state also leaves value null and
  // would then give none instead of 1.0.0.
  if (isUninitialized()) return SemVer{1, 0, 0};
  if (!value) return std::nullopt;
  return SemVer::fromJson(*value);
}

std::optional<SemVer> RemoteConfigState::loadedTargetBuilderVersion() const {
  const auto* l = loadedOrNull();
  if (!l) return std::nullopt;
  const Json* value = remote_config_values::firstPresent({&l->entries}, remote_config_keys::kTargetBuilderVersion);
  // The defaults are left out of this lookup on purpose of the result: none means the service sent
  // no usable text. The is_string test guards get_ref, which throws on another JSON type.
  if (!value || !value->is_string() || value->get_ref<const std::string&>().empty()) return std::nullopt;
  return SemVer::parse(value->get_ref<const std::string&>());
}

}  // namespace vorlane
