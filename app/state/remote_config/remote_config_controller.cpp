/*
 * Loads the remote configuration in stages once the account is signed in, and answers typed
 * lookups from whatever stage is reached. The loading sequence publishes the bundled defaults
 * first, then the first answer from cache or network, and after a cached answer asks the network
 * once more. Each stage replaces the state whole and carries the defaults along as a fallback.
 * Lookups do not wait for loading: the getters convert text entries on each call and give a zero
 * or empty value when none is usable. A logout discards the holder, and the work guard stops a
 * load still running.
 */
#include "app/state/remote_config/remote_config_controller.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "app/api/graphql/first_answer.h"
#include "app/api/repositories/remote_config_repository.h"
#include "app/data_models/common/backend_error_message.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/asset_bundle_provider.h"
#include "app/state/repositories/repository_providers.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"
#include "app/utils/outside_json.h"
#include "gql/remote_config/get_remote_config_latest.h"

namespace vorlane {

namespace remote_config {
namespace {

Logger& log() { return Logger::get("remote_config_controller"); }

std::string trimmedText(const Json& value) {
  if (!value.is_string()) throw std::invalid_argument("value is not text: " + value.dump());
  std::string text = value.get<std::string>();
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  // For "  4.5 \n" the first kept index is 2 and the last is 4, so 4 - 2 + 1 = 3 characters
  // remain: "4.5".
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

double toDouble(const Json& value) {
  const std::string text = trimmedText(value);
  double v = 0;
  // from_chars ignores the locale and stops at the first character it cannot use, hence the check
  // that it reached the end: "1.5x" is refused rather than read as 1.5.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Non-finite factors would poison every estimate made from them.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
    throw std::invalid_argument("not a number: " + text);
  }
  return v;
}

std::int64_t toInt(const Json& value) {
  std::string text = trimmedText(value);
  // from_chars accepts a leading minus but not a plus, so "+5" is cut to "5" first.
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // "4.0" fails because reading stops at the point; a number beyond 64 bits fails through ec.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw std::invalid_argument("not an integer: " + text);
  return v;
}

// Unlike the number conversions, text keeps its surrounding spaces.
std::string toText(const Json& value) {
  if (!value.is_string()) throw std::invalid_argument("value is not text: " + value.dump());
  return value.get<std::string>();
}

// Standard exceptions thrown by a conversion end here as a log line and the built-in value, so one
// malformed entry does not reach the caller as an error. The builtIn value serves both a missing
// key and an unusable entry.
template <typename T, typename Convert>
T lookupValue(const RemoteConfigState& state, const std::string& key, Convert convert, T builtIn) {
  try {
    return state.match(
        [&](const remote_config_state::Uninitialized&) { return builtIn; },
        [&](const remote_config_state::DefaultsLoaded& s) {
          if (auto it = s.defaultEntries.find(key); it != s.defaultEntries.end()) return convert(it->second);
          log().warning(key + " not found in defaults!");
          return builtIn;
        },
        [&](const remote_config_state::Loaded& s) {
          // The service's entry wins over the bundled default. The default is used only when the
          // key is absent: an entry that is present but fails to convert gives builtIn.
          if (auto it = s.entries.find(key); it != s.entries.end()) return convert(it->second);
          if (auto it = s.defaultEntries.find(key); it != s.defaultEntries.end()) return convert(it->second);
          log().warning(key + " not found in loaded (version=" + std::to_string(s.version) + ") or default!");
          return builtIn;
        });
  } catch (const std::exception& e) {
    log().severe("error getting " + key + ": " + e.what());
    return builtIn;
  }
}

// The first answer of the policy.
QCoro::Task<api::GraphqlResponse> fetchStep(std::shared_ptr<api::RemoteConfgRepository> repository,
                                            gql::FetchPolicy policy) {
  api::ResponseStreamPtr stream = repository->getLatestRemoteConfig(policy);
  std::optional<api::GraphqlResponse> r = co_await api::firstAnswer(std::move(stream));
  // Empty when the stream closed before its first answer.
  if (!r) throw std::runtime_error("remote config stream ended without a response");
  log().finer("incomming data(" + std::string(toString(r->dataSource)) + ")");
  // Errors beside data count as a failure, so a partial configuration is not published.
  if (!r->hasErrors() && r->data) co_return std::move(*r);
  std::string errors;
  for (const auto& e : r->graphqlErrors.value_or(std::vector<api::GraphqlError>{})) errors += e.message + "; ";
  log().severe("graphql errors: [" + errors + "] link error: " + r->linkException.value_or("null"));
  throw std::runtime_error(getErrorMessage(*r));
}

}  // namespace
}  // namespace remote_config

// A result of 0.0 may be a real entry, a missing key or an unreadable value; only the log tells
// them apart.
double RemoteConfigController::getDouble(const std::string& key) const {
  return remote_config::lookupValue<double>(state(), key, remote_config::toDouble, 0.0);
}

std::int64_t RemoteConfigController::getInt(const std::string& key) const {
  return remote_config::lookupValue<std::int64_t>(state(), key, remote_config::toInt, 0);
}

std::string RemoteConfigController::getString(const std::string& key) const {
  return remote_config::lookupValue<std::string>(state(), key, remote_config::toText, std::string());
}

RemoteConfigState RemoteConfigController::build() {
  // The listener may fire during this call, but loading is put off to a later turn, so the
  // uninitialized state returned below cannot overwrite a loaded one.
  initializePersistedListener();
  ref().onDispose([this] { dispose(); });
  return RemoteConfigState::uninitialized();
}

void RemoteConfigController::initializePersistedListener() {
  accountSubscription_ = ref().container().listen(
      meProvider,
      [this](const MeState&, const MeState& next) { onAccountState(next.isAuthenticated(), next.isLoggedOut()); },
      true);
}

void RemoteConfigController::dispose() { accountSubscription_.reset(); }

void RemoteConfigController::onAccountState(bool authenticated, bool loggedOut) {
  // The state stays uninitialized until the defaults have been read, so loadingStarted_ is needed
  // to keep a second account state from starting another load.
  if (authenticated && state().isUninitialized() && !loadingStarted_) {
    loadingStarted_ = true;
    // Started on a later turn: this may run while the holder is being built.
    later("remote config", [self = this, guard = guard(), container = &ref().container()] {
      launch(loadingSequence(self, guard, container), "remote config");
    });
  } else if (loggedOut && (loadingStarted_ || !state().isUninitialized())) {
    // Applies while loading as well as after it; a logout before any load has nothing to discard.
    ref().invalidateSelf();
  }
}

QCoro::Task<> RemoteConfigController::loadingSequence(RemoteConfigController* self, state::WorkGuard guard,
                                                      state::Container* container) {
  remote_config::log().info("initializing remote config");
  // Both services are taken as shared owners before the first suspension, and the container is not
  // used after it.
  std::shared_ptr<AssetBundle> bundle = container->read(assetBundleProvider);
  std::shared_ptr<api::RemoteConfgRepository> repository = container->read(remoteConfigRepositoryProvider);
  // An unreadable defaults asset stops here and is reported as uncaught.
  const std::string text = co_await bundle->loadString(kRemoteConfigDefaultsAsset);
  const Json decoded = json::parseOrDiscarded(text);
  if (!decoded.is_object()) throw std::runtime_error(std::string(kRemoteConfigDefaultsAsset) + " is not a JSON object");
  // The holder may have been discarded while the asset was read; self must not be touched then.
  if (guard.expired()) co_return;
  const RemoteConfigEntries defaults = remoteConfigEntriesOf(decoded);
  // Published before the fetch, so lookups find the bundled values while the service is being
  // asked.
  self->setState(RemoteConfigState::defaultsLoaded(defaults));
  remote_config::log().info("remote config defaults set");
  remote_config::log().info("fetching remote config");

  bool fromCache = false;
  try {
    // Only the first answer is taken. If the cache gave it, this stream's network answer is not
    // read, which is why a second request follows.
    api::GraphqlResponse response = co_await remote_config::fetchStep(repository, gql::FetchPolicy::CacheAndNetwork);
    // False means the holder is gone, so no second request is made for it.
    if (!handleResponse(self, guard, response, defaults)) co_return;
    fromCache = response.dataSource == DataSource::Cache;
  } catch (const std::exception& e) {
    remote_config::log().warning(std::string("error fetching remote config from network and cache, using defaults ") +
                                 e.what());
    // The state stays at the defaults published above.
    co_return;
  }
  // An answer that did not come from the cache needs no second request.
  if (!fromCache) co_return;
  try {
    // If this request fails, the cached configuration published above stays in the state.
    api::GraphqlResponse response = co_await remote_config::fetchStep(repository, gql::FetchPolicy::NetworkOnly);
    handleResponse(self, guard, response, defaults);
  } catch (const std::exception& e) {
    remote_config::log().warning(std::string("error fetching remote config from network, using defaults ") + e.what());
  }
}

// Returns false when the holder is gone and throws when the answer has no data, which both callers
// catch. Versions are not compared: the later answer replaces the earlier one whatever its number.
bool RemoteConfigController::handleResponse(RemoteConfigController* self, const state::WorkGuard& guard,
                                            const api::GraphqlResponse& response, const RemoteConfigEntries& defaults) {
  if (guard.expired()) return false;
  const auto data = response.dataAs<gql::GGetRemoteConfigLatestData>();
  if (!data) throw std::runtime_error("remote config response carries no configuration");
  const auto& config = data->getRemoteConfigLatest();
  const std::int64_t version = config.version();
  const std::string source(toString(response.dataSource));
  remote_config::log().info("remote config version=" + std::to_string(version) + " found datasource=" + source);
  self->setState(
      RemoteConfigState::loaded(version, defaults, response.dataSource, remoteConfigEntriesFromData(config.data())));
  remote_config::log().info("remote config version=" + std::to_string(version) + " loaded");
  return true;
}

const state::NotifierProvider<RemoteConfigController> remoteConfigStateProvider("remoteConfigStateProvider",
                                                                                state::Lifetime::KeepAlive);

}  // namespace vorlane
