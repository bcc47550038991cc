#pragma once

// The account's holders against the fake cloud over real HTTP: the REST service with the ID
// token of whoever signed in, the local cache database in a real SQLite file of a temporary
// folder, the sign-in state set by hand, and queue pauses on a manual clock.

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/platform/identity_service.h"
#include "app/rest/id_token_source.h"
#include "app/state/container.h"
#include "app/state/platform/service_config_provider.h"
#include "app/utils/clock.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/service_config_fixture.h"
#include "tools/fake_cloud/fake_cloud.h"

// The providers and the scripted account are heavy, and most includers only sign in, pump and
// talk to the fake cloud: a test that reaches further includes what it needs.
namespace vorlane {
class PreferencesStore;
}

namespace vorlane::fakes {

struct ScriptedAuthCell;

inline constexpr char kAdaFirebaseUid[] = "fake-firebase-uid-ada";
inline constexpr char kBoFirebaseUid[] = "fake-firebase-uid-bo";

// The token of whoever signed in last; none before.
class SwitchableTokenSource final : public IdTokenSource {
 public:
  QCoro::Task<std::optional<QString>> idToken(bool) override;
  std::optional<QString> token;
};

class AccountFixture {
 public:
  AccountFixture();
  ~AccountFixture();

  // A new container over the same database folder; `extra` overrides come first.
  std::unique_ptr<state::Container> makeContainer(std::vector<state::Override> extra = {});

  // The sign-in service's ID token for a user, from a custom token as the backend hands out.
  QString idTokenFor(const QString& firebaseUid);

  // Signs `firebaseUid` in: the REST calls carry its token and the sign-in state is loggedIn.
  IdentityUserPtr signIn(const QString& firebaseUid);
  void signOut();

  // Runs the loop until `done` holds, moving the manual clock 5 ms a round. It gives up only
  // after `rounds` rounds and kPatienceMs of wall time both: on a loaded machine a round is
  // slower, never a reason to fail.
  bool pumpUntil(const std::function<bool()>& done, int rounds = 1000);
  // Exactly `rounds` rounds: the clock moves rounds x 5 ms.
  void pump(int rounds = 40);

  int requests(const QString& path) const;

 private:
  // The clock moves only once the loop has handled what is ready, the replies and reads already
  // delivered included: it never runs ahead of work the loop merely had no turn for yet.
  void pumpRound();

 public:
  static constexpr const char* kMeDetail = "/creator-api/v2/creators/me-detail";

  std::shared_ptr<FakeCrashReporter> crashes;
  std::unique_ptr<fake_cloud::FakeCloud> cloud;
  bool started = false;
  QTemporaryDir dbFolder;
  std::shared_ptr<PreferencesStore> prefs;
  std::shared_ptr<ManualTime> time;
  std::shared_ptr<SwitchableTokenSource> tokens;
  std::shared_ptr<ScriptedAuthCell> auth;
};

}  // namespace vorlane::fakes
