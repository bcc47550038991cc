/*
 * Builds a state container over the fake cloud, a temporary dependency folder and a cache
 * database, and keeps what the version holders publish, report and check. One container lives at a
 * time: holder() subscribes to a version so that its states land in a per-id list, while recorders
 * registered in the container append to lists that outlive it. Work runs in queues on the event
 * loop, so a test acts on a holder, calls settle(), and then looks at the state, the cache and the
 * recorded lists. renew() swaps the container but keeps the cloud, the clock, the reports and the
 * checks, which lets a test play a second run.
 */
#pragma once

// Version holders against the fake cloud over real HTTP, cached in a real SQLite file, on a manual
// clock; the auto-download check and the add-on endpoint record what reaches them.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/composables/version_update_registry.h"
#include "app/state/directories/directory_providers.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/logging.h"
#include "tests/support/account_fixture.h"
#include "tests/support/composable_seed.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

namespace vorlane::test {

// The closing slash matters: without it this path would also be a prefix of the push path below,
// and requests of the two kinds could not be told apart by prefix.
inline constexpr char kVersionDetail[] = "/composable-api/v2/composable-versions/detail/";
inline constexpr char kVersionDetailWs[] = "/composable-api/v2/composable-versions/detail-ws/";

// What the version holders told the receivers of version updates (the add-on endpoint among them).
struct PluginReport {
  // The id of the composable that owns the version, not of the version: a report about version
  // 3202 carries 302.
  std::int64_t composableId;
  ComposableVersionState state;
};

namespace version_holder_fixture {

// As the add-on endpoint takes a report: a composable the cache does not hold fails it.
inline QCoro::Task<> recordReport(state::Container* c, std::shared_ptr<std::vector<PluginReport>> reports,
                                  std::int64_t id, ComposableVersionState s) {
  // The container is held as a raw pointer across this suspension, so it has to outlive the
  // report.
  std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(*c, cacheDatabaseProvider);
  // Thrown before the push below, so a failed report leaves no entry and tests can read an empty
  // list as "nothing accepted".
  if (!db->composableWrappers().get(id)) throw std::runtime_error("composable not found");
  reports->push_back({id, std::move(s)});
}

// A coroutine, so the exception is kept in the returned task and surfaces where that task is
// awaited, not at the call that starts the check.
inline QCoro::Task<> checkOutcome(bool fail) {
  if (fail) throw std::runtime_error("no space left on device");
  co_return;
}

}  // namespace version_holder_fixture

// Every "<x>download_expire" of a record, at any depth, set to `expire`.
inline void setDownloadExpiries(Json& node, const std::string& expire) {
  if (node.is_array()) {
    for (Json& e : node) setDownloadExpiries(e, expire);
  } else if (node.is_object()) {
    for (auto it = node.begin(); it != node.end(); ++it) {
      const std::string& k = it.key();
      // 15 is the length of "download_expire". The size test comes first because a shorter key
      // would make the unsigned subtraction wrap around to a huge offset.
      if (k.size() >= 15 && k.compare(k.size() - 15, 15, "download_expire") == 0) {
        // Overwritten whatever it held, null included, and not descended into.
        it.value() = expire;
      } else {
        setDownloadExpiries(it.value(), expire);
      }
    }
  }
}

struct VersionHolderFixture {
  fakes::AccountFixture f;
  QTemporaryDir files;
  // Shared with the closures inside each container, so the list carries on across renew(); tests
  // compare sizes or clear it between cases.
  std::shared_ptr<std::vector<PluginReport>> reports = std::make_shared<std::vector<PluginReport>>();
  std::shared_ptr<std::vector<std::pair<std::int64_t, cv_state::Synced>>> checks =
      std::make_shared<std::vector<std::pair<std::int64_t, cv_state::Synced>>>();
  // A shared flag read at each check, so a test can set it after the container was built.
  std::shared_ptr<bool> failCheck = std::make_shared<bool>(false);
  std::unique_ptr<state::Container> c;
  // States by version id in the order they were published, from the first holder(id) call on. The
  // front is what the load showed first; an absent or empty list means that nothing was published.
  std::map<std::int64_t, std::vector<ComposableVersionState>> seen;
  std::map<std::int64_t, state::Subscription> subs;
  test::LogCapture logs{{.levels = {{"composable_version_state_controller", LogLevel::Finest}}}};

  VersionHolderFixture() {
    f.signIn(f.cloud->accountFirebaseUid());
    c = makeContainer();
  }
  // The listeners write into `seen`, which is declared after the container and would be destroyed
  // before it. Ending the subscriptions and then the container here keeps both steps ahead of any
  // member's destruction.
  ~VersionHolderFixture() {
    subs.clear();
    c.reset();
  }

  // Further overrides of the containers made after it is set (renew() makes one).
  std::vector<state::Override> extraOverrides;

  std::unique_ptr<state::Container> makeContainer() {
    // Local copies let the closures below share ownership of the recorders without holding a
    // pointer to the fixture.
    auto reportsTo = reports;
    auto checksTo = checks;
    auto fail = failCheck;
    ComposableVersionAutoDownloadCheck check = [checksTo, fail](state::Container&, std::int64_t id,
                                                                cv_state::Synced s) {
      // Recorded before the outcome is decided, so a check that fails is counted too.
      checksTo->push_back({id, std::move(s)});
      return version_holder_fixture::checkOutcome(*fail);
    };
    // The fixture puts no files in this folder, so a version's dependencies count as missing and
    // the expiry of their addresses matters.
    std::vector<state::Override> overrides{fakes::folderAt(depsPathProvider, files.filePath("deps") + "/"),
                                           state::overrideWithValue(composableVersionAutoDownloadCheckProvider, check)};
    for (const state::Override& o : extraOverrides) overrides.push_back(o);
    std::unique_ptr<state::Container> made = f.makeContainer(std::move(overrides));
    made->read(versionUpdateRegistryProvider)
        ->add("recorder", [c = made.get(), reportsTo](std::int64_t id, ComposableVersionState s) {
          return version_holder_fixture::recordReport(c, reportsTo, id, std::move(s));
        });
    return made;
  }
  void renew() {
    // Subscriptions belong to the old container, so they end before the assignment below destroys
    // it. The new container is built first, so the two overlap for a moment.
    subs.clear();
    seen.clear();
    c = makeContainer();
  }

  ComposableVersionStateController& holder(std::int64_t id) {
    // Subscribed once per id and before the notifier is handed out, so the first state a caller
    // provokes is recorded. The returned reference is invalid after renew().
    if (!subs.count(id)) {
      subs.emplace(id, c->listen(composableVersionStateControllerProvider(id),
                                 [this, id](const auto&, const ComposableVersionState& s) { seen[id].push_back(s); }));
    }
    return c->notifier(composableVersionStateControllerProvider(id));
  }
  // Reads without subscribing: states published before holder(id) was called do not reach `seen`.
  const ComposableVersionState& state(std::int64_t id) { return c->read(composableVersionStateControllerProvider(id)); }
  // Runs the event loop until the database is open. The shared pointer is dropped at the end of
  // the statement, so the reference lasts as long as the container keeps the database.
  LocalCacheDatabase& db() { return *fakes::runTask(state::awaitData(*c, cacheDatabaseProvider)); }
  Instant now() const { return f.time->now(); }
  cached::RecordWork& work() { return *c->read(composableVersionWorkProvider); }
  // Until every queue is idle and nothing is being fetched.
  bool settle() {
    // The work record is one per container, so this waits for every version id, not just one. The
    // result is false when the wait gives up, hence callers assert it.
    return f.pumpUntil([&] {
      auto& w = work();
      return w.fetching.empty() && !w.load.running() && !w.load.waiting() && !w.fetch.running() &&
             !w.fetchWs->running() && !w.fetchWs->waiting() && !w.update.running() && !w.update.waiting();
    });
  }

  Json seeded(std::int64_t id) const { return *fakes::composableSeed().version(id); }
  // Without a stored time both full-copy times stay empty, which marks the row as a merged,
  // partial copy. The columns are parsed from the same JSON that is stored, so the two agree.
  void putVersion(const Json& data, std::optional<Instant> fullCacheStoredAt) {
    const ComposableVersion v = ComposableVersion::fromJson(data);
    auto& d = db();
    d.writeTxn([&] {
      d.composableVersionWrappers().put(
          {.id = v.id,
           .uid = v.uid,
           .contentVersion = v.contentVersion,
           .data = data.dump(),
           .createdAt = v.createdAt,
           .updatedAt = v.updatedAt,
           .fullUpdatedAt = fullCacheStoredAt ? std::optional<Instant>(v.updatedAt) : std::nullopt,
           .fullCacheStoredAt = fullCacheStoredAt});
    });
  }
  // Skips parsing, so the text may be broken JSON; the columns are filled by hand.
  void putRawVersion(std::int64_t id, const std::string& data) {
    auto& d = db();
    d.writeTxn([&] {
      d.composableVersionWrappers().put({.id = id,
                                         .uid = "cv_" + std::to_string(id),
                                         .contentVersion = 1,
                                         .data = data,
                                         .createdAt = {},
                                         .updatedAt = {},
                                         .fullUpdatedAt = {},
                                         .fullCacheStoredAt = {}});
    });
  }
  // Needed before a report can succeed: recordReport() throws for a composable without a row.
  void putComposable(std::int64_t id) {
    const Json data = *fakes::composableSeed().composable(id);
    const Composable comp = Composable::fromJson(data);
    auto& d = db();
    d.writeTxn([&] {
      d.composableWrappers().put({.id = comp.id,
                                  .uid = comp.uid,
                                  .name = comp.name,
                                  .description = std::nullopt,
                                  .createdAt = comp.createdAt,
                                  .updatedAt = comp.updatedAt,
                                  .data = data.dump(),
                                  .fullUpdatedAt = comp.updatedAt,
                                  .fullCacheStoredAt = now()});
    });
  }
  std::optional<ComposableVersionWrapper> cachedVersion(std::int64_t id) {
    return db().composableVersionWrappers().get(id);
  }

  bool logged(const std::string& part) const {
    return std::any_of(logs.begin(), logs.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

  // A control call of the fake cloud.
  Json control(const std::string& action, const Json& body) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(f.cloud->baseUrl().toString() + "/_control/v1/" + QString::fromStdString(action)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Declared after the manager, so the reply is destroyed before it.
    std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray::fromStdString(body.dump())));
    fakes::processEventsUntil([&] { return reply->isFinished(); });
    // A reply that is not JSON gives a discarded value instead of an exception.
    return Json::parse(reply->readAll().toStdString(), nullptr, false);
  }
};

}  // namespace vorlane::test
