// A login from a warm cache up to the account's first authenticated state, against the floor it
// cannot beat: reading that account's row from the same SQLite file and parsing its JSON into the
// record. Prints both and their ratio (goal: at most 2).

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include "app/platform/preferences_store.h"
#include "app/state/await_async.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/settings/stripe_live_mode_provider.h"
#include "app/state/storage/cache_database_provider.h"
#include "tests/support/fake_identity_user.h"
#include "tests/support/fixed_token_source.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_account.h"

using namespace vorlane;

namespace {

constexpr char kBenchFirebaseUid[] = "bench-firebase-uid";

struct BenchStore {
  QTemporaryDir dir;
  std::shared_ptr<PreferencesStore> prefs = std::make_shared<QtPreferencesStore>(dir.filePath("prefs.ini"));
  BenchStore() {
    CreatorFull c;
    c.id = 1001;
    c.uid = "cr_bench";
    c.name = "Bench Account";
    c.email = "bench@example.com";
    c.username = "bench";
    c.createdAt = Instant::fromCivil(2024, 1, 15, 9, 30);
    c.updatedAt = Instant::fromCivil(2024, 6, 1, 12);
    c.bio = "An account with a few workspaces.";
    c.sceneCount = 40;
    for (int i = 0; i < 12; ++i) {
      WorkspaceBase w;
      w.id = 500 + i;
      w.uid = "ws_" + std::to_string(i);
      w.name = "Workspace " + std::to_string(i);
      w.ownerId = 1001;
      w.createdAt = c.createdAt;
      w.updatedAt = c.updatedAt;
      w.nestedUpdatedAt = c.updatedAt;
      c.memberWorkspaces.push_back(w);
    }
    LocalCacheDatabase db(dir.path());
    MeController::writeToCache(db, c, kBenchFirebaseUid, c.updatedAt, nullptr, c.updatedAt);
    rowBytes = db.creatorFullWrappers().get(1001)->data.size();
  }
  std::size_t rowBytes = 0;
};

BenchStore& benchStore() {
  static BenchStore store;
  return store;
}

double medianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Medians {
  double login = 0, bare = 0;
};
Medians warmConnection, freshConnection;

// The bare floor: the account's row read from the same file and parsed into the record.
double bareRowReadAndParse(SQLite::Database& db) {
  const auto start = std::chrono::steady_clock::now();
  SQLite::Statement q(db, R"(SELECT "data" FROM "CreatorFullWrapper" WHERE "firebaseUid" = ?)");
  q.bind(1, kBenchFirebaseUid);
  q.executeStep();
  CreatorFull c = CreatorFull::fromJson(Json::parse(q.getColumn(0).getString()));
  benchmark::DoNotOptimize(c);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration signs in on a fresh account holder, in a run whose database is open and whose
// local settings are loaded, as the root view has them by the time a sign-in ends, and then
// takes the bare floor, so that both see the same machine. With `fresh_connection` the database
// is opened anew first, so its first read is part of the login (and the floor's connection is
// new too).
void BM_WarmCacheLogin(benchmark::State& state) {
  const bool fresh = state.range(0) != 0;
  BenchStore& store = benchStore();
  auto auth = std::make_shared<fakes::ScriptedAuthCell>();
  const IdentityUserPtr user = test::fakeUser(kBenchFirebaseUid, false, "token");
  ServiceConfig services = ServiceConfig::fromEnvironment();
  services.restUrl = QUrl("http://127.0.0.1:1");  // the follow-up fetch goes nowhere
  auto time = std::make_shared<ManualTime>();
  std::unique_ptr<state::Container> c;
  auto makeContainer = [&] {
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(localDatabaseDirectoryProvider, store.dir.path()),
        state::overrideWithValue(preferencesProvider, store.prefs),
        state::overrideWithValue(delayProvider, std::shared_ptr<Delay>(time)),
        state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(time)),
        state::overrideWithValue(serviceConfigProvider, services), fakes::scriptedAuth(auth),
        // The follow-up fetch carries the user's token, not one of a sign-in service over the desktop keyring.
        state::overrideWithValue(restIdTokenSourceProvider,
                                 std::shared_ptr<IdTokenSource>(std::make_shared<fakes::FixedTokenSource>("token")))});
    auth->set(AuthState::loggedIn(user));
    fakes::runTask(state::awaitData(*c, cacheDatabaseProvider));
    (void)c->read(stripeLiveModeProvider);
  };
  makeContainer();
  auto bareDb =
      std::make_unique<SQLite::Database>(QDir(store.dir.path()).filePath("db").toStdString(), SQLite::OPEN_READONLY);
  std::vector<double> logins, bares;
  for (auto _ : state) {
    if (fresh) {
      makeContainer();
      bareDb = std::make_unique<SQLite::Database>(QDir(store.dir.path()).filePath("db").toStdString(),
                                                  SQLite::OPEN_READONLY);
    } else {
      c->invalidate(meProvider);
    }
    MeController& me = c->notifier(meProvider);
    // The clock stops when the state is published: the service fetch that follows is not part of it.
    std::optional<std::chrono::steady_clock::time_point> published;
    auto sub = c->listen(meProvider, [&](const MeState&, const MeState& next) {
      if (next.isAuthenticated() && !published) published = std::chrono::steady_clock::now();
    });
    const auto start = std::chrono::steady_clock::now();
    me.login();
    while (!published) QCoreApplication::processEvents();
    const double micros = std::chrono::duration<double, std::micro>(*published - start).count();
    state.SetIterationTime(micros / 1e6);
    logins.push_back(micros);
    if (!c->read(meProvider).authenticatedOrNull()->isCache) state.SkipWithError("not from the cache");
    bares.push_back(bareRowReadAndParse(*bareDb));
    // Let the follow-up fetch run out its retries and fail, so that nothing piles up.
    for (int i = 0; i < 8; ++i) {
      time->advance(std::chrono::seconds(5));
      QCoreApplication::processEvents();
    }
  }
  Medians& m = fresh ? freshConnection : warmConnection;
  m.login = medianOf(logins);
  m.bare = medianOf(bares);
  state.counters["login_median_us"] = m.login;
  state.counters["bare_median_us"] = m.bare;
}

BENCHMARK(BM_WarmCacheLogin)
    ->ArgName("fresh_connection")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\naccount row of %zu bytes, medians:\n", benchStore().rowBytes);
  for (const auto& [name, m] : {std::pair<const char*, Medians>{"open database", warmConnection},
                                {"database opened for it", freshConnection}}) {
    if (m.bare <= 0) continue;
    std::printf(
        "  %-24s warm-cache login to authenticated %.1f us, bare read and parse %.1f us, ratio %.2f (goal at most 2)\n",
        name, m.login, m.bare, m.login / m.bare);
  }
  return 0;
}
