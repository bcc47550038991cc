// The verification stream against the fake cloud's gateway over real HTTP on 127.0.0.1: from the
// sign-in waiting to the gateway's confirmation, and from a cut stream back to confirmed (back-off
// waits skipped on ManualTime, so only the work is timed). The floor is a bare GET of the same
// address until the confirmation's block has arrived, on a warm network access and on a new one
// (each stream client makes its own). Prints medians in ms and the ratios to the warm floor.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/state/auth/verification_sse_state_controller.h"
#include "app/state/common/sse_reconnect.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/service_config_provider.h"
#include "bench/support/bench_smoke.h"
#include "tests/support/fake_identity_user.h"
#include "tests/support/scripted_auth.h"
#include "tests/support/service_config_fixture.h"
#include "tools/fake_cloud/fake_cloud.h"

using namespace vorlane;

namespace {

bool benchSpinUntil(const std::function<bool()>& done, int limitMs = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

double benchMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  fake_cloud::FakeCloudOptions options;
  options.heartbeatIntervalMs = 0;
  fake_cloud::FakeCloud cloud(options);
  if (!cloud.start()) return 1;
  const int rounds = bench::fullOrSmoke(40, 2);
  std::vector<double> open, reconnect, floor, freshFloor;
  QNetworkAccessManager network;

  for (int i = 0; i < rounds; ++i) {
    auto time = std::make_shared<ManualTime>();
    state::Container c({state::overrideWithValue(serviceConfigProvider, fakes::servicesAt(cloud.baseUrl())),
                        state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(time)),
                        state::overrideWithValue(delayProvider, std::shared_ptr<Delay>(time)),
                        state::overrideWithValue(sseJitterProvider, SseJitter([] { return 1.0; })),
                        test::scriptedAuth()});
    const std::string uid = "lt-bench-" + std::to_string(i), token = "token-" + std::to_string(i);
    // The sign-in follows the stream of the code it shows.
    auto state = [&] { return c.read(verificationSseStateProvider({uid, token})).stream; };

    QElapsedTimer t;
    t.start();
    test::scriptedAuthOf(c).set(
        auth_state::WaitingForVerification{test::fakeUser(QStringLiteral("anon"), true), token, uid, std::nullopt});
    if (!benchSpinUntil([&] { return state().is<sse_state::Connected>(); })) return 2;
    open.push_back(double(t.nsecsElapsed()) / 1e6);

    t.restart();
    cloud.cutEventStreams();
    if (!benchSpinUntil([&] { return state().is<sse_state::Error>(); })) return 3;
    time->advance(std::chrono::milliseconds(200));
    if (!benchSpinUntil([&] { return state().is<sse_state::Connected>(); })) return 4;
    reconnect.push_back(double(t.nsecsElapsed()) / 1e6);

    const QUrl url = VerificationSSEStateController::streamUrl(
        cloud.baseUrl(), {VerificationSSEStateController::subscriptionFor(uid + "-floor", token)});
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/event-stream");
    t.restart();
    QNetworkReply* reply = network.get(request);
    QByteArray body;
    QObject::connect(reply, &QNetworkReply::readyRead, [&] { body += reply->readAll(); });
    if (!benchSpinUntil([&] { return body.contains("\n\n"); })) return 5;
    floor.push_back(double(t.nsecsElapsed()) / 1e6);
    reply->abort();
    reply->deleteLater();

    // The same with a network access of its own, as each stream client has.
    auto own = std::make_unique<QNetworkAccessManager>();
    t.restart();
    QNetworkReply* fresh = own->get(request);
    QByteArray freshBody;
    QObject::connect(fresh, &QNetworkReply::readyRead, [&] { freshBody += fresh->readAll(); });
    if (!benchSpinUntil([&] { return freshBody.contains("\n\n"); })) return 6;
    freshFloor.push_back(double(t.nsecsElapsed()) / 1e6);
    fresh->abort();
    delete fresh;
  }
  const double o = benchMedian(open), r = benchMedian(reconnect), f = benchMedian(floor), ff = benchMedian(freshFloor);
  std::printf(
      "verification stream, median of %d: waiting to connected %.2f ms, cut to connected again %.2f ms, "
      "bare GET to the first block %.2f ms (%.2f ms on a new network access); ratios %.2f and %.2f\n",
      rounds, o, r, f, ff, f > 0 ? o / f : 0, f > 0 ? r / f : 0);
  return 0;
}
