#pragma once

// The account's event stream against the fake cloud's gateway over real HTTP: the account holder
// signed in for real (REST, SQLite cache), back-off waits on ManualTime with a fixed jitter factor.

#include <QFile>
#include <QUrlQuery>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/common/sse_reconnect.h"
#include "app/state/me/me_controller.h"
#include "app/state/rest/correlation_id_provider.h"
#include "app/state/sse/sse_state_controller.h"
#include "app/state/workspace/workspace_selector.h"
#include "app/utils/logging.h"
#include "tests/support/account_fixture.h"
#include "tests/support/log_capture.h"
#include "tools/fake_cloud/event_samples.h"

namespace vorlane::test {

inline constexpr const char* kStreamPath = "/_rig/v1/connection/sse";

inline Json streamSubscriptionsOf(const fake_cloud::RecordedRequest& request) {
  const QUrlQuery query(QString::fromLatin1(request.rawQuery));
  return Json::parse(query.queryItemValue(QStringLiteral("subscriptions"), QUrl::FullyDecoded).toStdString(), nullptr,
                     false);
}

// A seed record of the fake cloud by id, from one of its data files.
inline Json seededRecord(const char* file, std::int64_t id) {
  QFile f(fake_cloud::FakeCloud::defaultDataDir() + "/" + file);
  if (!f.open(QIODevice::ReadOnly)) return Json();
  const Json all = Json::parse(f.readAll().toStdString(), nullptr, false);
  for (const Json& r : all) {
    if (r.is_object() && r.value("id", std::int64_t(-1)) == id) return r;
  }
  return Json();
}

// A payload of `type` as the fake cloud's service sends it, from its seeded records.
inline Json samplePayload(const std::string& type) {
  static const fake_cloud::CloudState state = [] {
    fake_cloud::CloudState s;
    const QString dir = fake_cloud::FakeCloud::defaultDataDir();
    QString error;
    EXPECT_TRUE(s.loadSeed(dir, &error)) << error.toStdString();
    for (auto [list, name] :
         {std::pair{&s.composables, "composables.json"}, std::pair{&s.composableVersions, "composable_versions.json"},
          std::pair{&s.takes, "takes.json"}, std::pair{&s.renders, "renders.json"}}) {
      QFile file(dir + "/" + name);
      EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
      *list = Json::parse(file.readAll().toStdString()).get<std::vector<Json>>();
    }
    return s;
  }();
  return fake_cloud::sampleEventPayload(state, type);
}

struct EventStreamFixture : ::testing::Test {
  fakes::AccountFixture f;
  std::unique_ptr<state::Container> c;
  std::vector<SSEState> states;
  std::optional<state::Subscription> sub;
  double jitter = 1.0;
  // Every level, so that no line escapes the checks on what logs may hold.
  test::LogCapture logs{{.levels = {{"", LogLevel::Finest}}}};

  ~EventStreamFixture() override {
    sub.reset();
    c.reset();
  }

  void start(std::vector<state::Override> extra = {}) {
    extra.push_back(state::overrideWithValue(sseJitterProvider, SseJitter([this] { return jitter; })));
    c = f.makeContainer(std::move(extra));
    sub.emplace(c->listen(sseStateProvider, [this](const auto&, const SSEState& s) { states.push_back(s); }));
  }
  const SSEState& stream() { return c->read(sseStateProvider); }
  MeController& me() { return c->notifier(meProvider); }

  // Spins the loop without moving the clock.
  bool settle(const std::function<bool()>& done, int ms = fakes::kPatienceMs) {
    return fakes::processEventsUntil(done, ms);
  }
  void idle(int ms = 60) { fakes::settleFor(ms); }

  void signIn(const char* firebaseUid = fakes::kAdaFirebaseUid) {
    f.signIn(firebaseUid);
    me().login();
    ASSERT_TRUE(settle([&] {
      const auto* a = c->read(meProvider).authenticatedOrNull();
      return a && !a->isCache;
    }));
  }
  bool connected() {
    return settle([&] { return stream().is<sse_state::Connected>(); });
  }
  int streamRequests() const { return f.cloud->requestCount(kStreamPath); }
  Json lastSubscriptions() const {
    const auto requests = f.cloud->requests(kStreamPath);
    return requests.isEmpty() ? Json() : streamSubscriptionsOf(requests.back());
  }
  bool logged(const std::string& part) const { return logs.holds(part); }
  void selectWorkspace(std::optional<std::int64_t> id) {
    std::optional<WorkspaceBase> w;
    if (id) {
      w = WorkspaceBase{};
      w->id = *id;
    }
    c->notifier(workspaceSelectorProvider).select(w);
  }
};

}  // namespace vorlane::test
