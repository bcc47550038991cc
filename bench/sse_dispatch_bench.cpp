// The account's event stream under a burst: 10,000 mixed record updates as wire bytes, cut into
// blocks, read as envelopes and handed to the record holders, against a bare JSON parse of the
// same data texts in the same run. Prints both rates and their ratio.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/preferences_store.h"
#include "app/platform/secret_store.h"
#include "app/platform/sse_parser.h"
#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/identity_service_provider.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/platform/sse_client_provider.h"
#include "app/state/processing_takes/processing_jobs_controller.h"
#include "app/state/renders/render_state_controller.h"
#include "app/state/sse/sse_state_controller.h"
#include "app/state/takes/take_state_controller.h"
#include "bench/support/bench_smoke.h"
#include "tests/support/scripted_auth.h"
#include "tools/fake_cloud/event_samples.h"
#include "tools/fake_cloud/fake_cloud.h"

using namespace vorlane;

namespace {

const int kEvents = bench::fullOrSmoke(10000, 500);
const int kRounds = bench::fullOrSmoke(5, 1);

class BenchUser final : public IdentityUser {
 public:
  QString uid() const override { return QStringLiteral("fake-firebase-uid-ada"); }
  bool isAnonymous() const override { return false; }
  QCoro::Task<QString> idToken(bool) override { co_return QStringLiteral("bench-token"); }
};

class BenchMe final : public MeController {
 public:
  void set(MeState next) { setState(std::move(next)); }
};

// Keeps the holder's handlers so that the bench can hand it blocks; none once the holder closed
// the stream.
struct CapturedStream {
  SseClient::Handlers handlers;
};
class CapturingClient final : public SseClient {
 public:
  explicit CapturingClient(std::shared_ptr<CapturedStream> slot) : slot_(std::move(slot)) {}
  void subscribe(const QUrl&, const Headers&, Handlers handlers) override { slot_->handlers = std::move(handlers); }
  void unsubscribe() override { slot_->handlers = {}; }

 private:
  std::shared_ptr<CapturedStream> slot_;
};

fake_cloud::CloudState seededState() {
  fake_cloud::CloudState s;
  const QString dir = fake_cloud::FakeCloud::defaultDataDir();
  QString error;
  if (!s.loadSeed(dir, &error)) std::fprintf(stderr, "seed: %s\n", error.toStdString().c_str());
  for (auto [list, name] :
       {std::pair{&s.composables, "composables.json"}, std::pair{&s.composableVersions, "composable_versions.json"},
        std::pair{&s.takes, "takes.json"}, std::pair{&s.renders, "renders.json"}}) {
    QFile file(dir + "/" + name);
    if (file.open(QIODevice::ReadOnly)) *list = Json::parse(file.readAll().toStdString()).get<std::vector<Json>>();
  }
  return s;
}

// What the holders were handed: the tasks queued on each record kind's update queue, and the
// jobs snapshots taken.
std::uint64_t handedOver(state::Container& c) {
  std::uint64_t n = c.notifier(processingTakeStateProvider).snapshotsTaken();
  for (const auto* work :
       {&composableWorkProvider, &composableVersionWorkProvider, &takeWorkProvider, &renderWorkProvider}) {
    n += c.read(*work)->update.added();
  }
  return n;
}

double perSecond(int events, std::chrono::steady_clock::duration took) {
  return events / std::chrono::duration<double>(took).count();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const fake_cloud::CloudState seed = seededState();
  // The kinds that go to the record holders, in turn.
  const std::vector<std::string> kinds{"composable-full-update",
                                       "composable-delta-update",
                                       "composable-version-full-update",
                                       "composable-version-delta-update",
                                       "take-full-update",
                                       "take-delta-update",
                                       "render-full-update",
                                       "render-delta-update",
                                       "jobs-full-update"};
  std::vector<std::string> texts;
  std::string wire;
  for (int i = 0; i < kEvents; ++i) {
    const std::string& type = kinds[i % kinds.size()];
    const Json envelope =
        fake_cloud::eventEnvelope(type, fake_cloud::sampleEventPayload(seed, type), "ev-" + std::to_string(i), "");
    Json clean = envelope;
    clean.erase("time");
    texts.push_back(clean.dump());
    wire += "event: " + type + "\ndata: " + texts.back() + "\n\n";
  }

  auto slot = std::make_shared<CapturedStream>();
  auto time = std::make_shared<ManualTime>();
  ServiceConfig config = ServiceConfig::fromEnvironment();
  config.sseUrl = QUrl(QStringLiteral("https://events.invalid"));
  // The holders cache what they are handed: in a folder of the run's own.
  QTemporaryDir folder;
  const LayoutRoots roots{folder.filePath("support"), folder.filePath("caches"), folder.filePath("documents")};
  // Signed in without a sign-in service, and with secrets in memory: nothing waits on a desktop
  // keyring, whose silence would sign the account out (and close the stream) mid-run.
  state::Container c(
      {state::overrideWithValue(serviceConfigProvider, config),
       state::overrideWithValue(secretStoreProvider,
                                std::shared_ptr<SecretStore>(std::make_shared<MemorySecretStore>())),
       test::scriptedAuth(), state::overrideWithValue(onDiskLayoutProvider, std::make_shared<OnDiskLayout>(roots)),
       state::overrideWithValue(
           preferencesProvider,
           std::shared_ptr<PreferencesStore>(std::make_shared<QtPreferencesStore>(folder.filePath("prefs.ini")))),
       state::overrideWithValue(delayProvider, std::shared_ptr<Delay>(time)),
       state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(time)),
       state::overrideWithValue(sseClientFactoryProvider, SseClientFactory([slot]() -> std::unique_ptr<SseClient> {
                                  return std::make_unique<CapturingClient>(slot);
                                })),
       state::overrideWith(meProvider, [] { return std::make_unique<BenchMe>(); })});
  CreatorFull ada;
  ada.id = 1001;
  ada.uid = "cr_ada_lumen";
  ada.username = "ada";
  const auto user = std::make_shared<BenchUser>();
  test::scriptedAuthOf(c).set(AuthState::loggedIn(user));
  static_cast<BenchMe&>(c.notifier(meProvider))
      .set(MeState::authenticated("fake-firebase-uid-ada", user, ada, false, false));
  auto keep = c.listen(sseStateProvider, [](const auto&, const auto&) {});
  for (int i = 0; i < 100 && !slot->handlers.onBlock; ++i) QCoreApplication::processEvents();
  if (!slot->handlers.onBlock) {
    std::fprintf(stderr, "the stream never subscribed\n");
    return 1;
  }

  using Clock = std::chrono::steady_clock;
  Clock::duration raw = Clock::duration::max(), full = Clock::duration::max();
  std::uint64_t delivered = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto t0 = Clock::now();
    std::size_t members = 0;
    for (const std::string& t : texts) members += Json::parse(t).size();
    raw = std::min(raw, Clock::now() - t0);
    if (members == 0) return 1;

    const std::uint64_t before = handedOver(c);
    t0 = Clock::now();
    SseParser parser;
    for (const SseBlock& block : parser.feed(wire).blocks) {
      if (!slot->handlers.onBlock) {
        std::fprintf(stderr, "the stream was closed during round %d\n", round + 1);
        return 1;
      }
      slot->handlers.onBlock(block);
    }
    full = std::min(full, Clock::now() - t0);
    delivered = handedOver(c) - before;
    QCoreApplication::processEvents();
  }
  const double rawRate = perSecond(kEvents, raw);
  const double fullRate = perSecond(kEvents, full);
  std::printf("events: %d, handed to holders: %llu\n", kEvents, static_cast<unsigned long long>(delivered));
  std::printf("raw JSON parse:          %10.0f events/s\n", rawRate);
  std::printf("blocks, envelope, dispatch: %7.0f events/s\n", fullRate);
  std::printf("ratio: %.2fx\n", fullRate / rawRate);
  return delivered == static_cast<std::uint64_t>(kEvents) ? 0 : 1;
}
