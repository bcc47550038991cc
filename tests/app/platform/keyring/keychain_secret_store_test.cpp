// The refresh token in the desktop keyring, or in memory where none answers. These run only
// through run_with_keyring.sh, with a home and a session bus of their own.
#include <QDir>

#include <signal.h>

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "app/state/platform/identity_service_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/utils/logging.h"
#include "tests/support/identity_fixture.h"
#include "tests/support/log_capture.h"

using namespace vorlane;
using fakes::runTask;

namespace {

// "keyring" or "none", as the wrapper sets it; empty outside the wrapper.
std::string keyringSandbox() { return qEnvironmentVariable("VORLANE_KEYRING_SANDBOX").toStdString(); }

class KeyringSandboxTest : public ::testing::Test, public test::IdentityFixture {
 protected:
  void SetUp() override {
    if (keyringSandbox() != expectedSandbox()) GTEST_SKIP() << "runs in the " << expectedSandbox() << " sandbox only";
    ASSERT_TRUE(started);
  }
  virtual std::string expectedSandbox() const = 0;

  std::unique_ptr<RestIdentityService> serviceOnKeyring() { return service(std::make_shared<KeychainSecretStore>()); }
  static IdentityUserPtr firstUser(IdentityService& s) {
    test::UserRecorder stream(s);
    EXPECT_TRUE(stream.waitFor(1));
    return stream.users.empty() ? nullptr : stream.users[0];
  }
};

class WithKeyringTest : public KeyringSandboxTest {
  std::string expectedSandbox() const override { return "keyring"; }
};

class WithoutKeyringTest : public KeyringSandboxTest {
  std::string expectedSandbox() const override { return "none"; }
};

// A keyring that holds the Secret Service name and never answers, until the test lets it go on.
class WithSilentKeyringTest : public KeyringSandboxTest {
 protected:
  std::string expectedSandbox() const override { return "silent"; }
  // The keyring is stopped and cannot answer within any limit: a short one spares the test the
  // product's full wait.
  static constexpr std::chrono::milliseconds kSilentLimit{1000};
  // Silent again for the tests that follow in this sandbox.
  void TearDown() override { signal(SIGSTOP); }
  void wake() { signal(SIGCONT); }
  static void signal(int which) {
    const pid_t keyring = qEnvironmentVariableIntValue("VORLANE_SILENT_KEYRING_PID");
    if (keyring > 0) ::kill(keyring, which);
  }
  // What a store of another run reads now; empty once the patience is spent.
  static std::optional<QString> readAfresh(const QString& key) {
    KeychainSecretStore fresh(QStringLiteral("Vorlane Hub tests"));
    return runTask(fresh.read(key));
  }
  test::LogCapture logs;
  bool logged(const std::string& part) const { return logs.holds(part); }
};

TEST_F(WithKeyringTest, SecretsLiveInTheKeyring) {
  KeychainSecretStore store(QStringLiteral("Vorlane Hub tests"));
  EXPECT_EQ(runTask(store.read(QStringLiteral("k"))), std::nullopt);
  runTask(store.write(QStringLiteral("k"), QStringLiteral("s3cret-value")));
  EXPECT_TRUE(store.keyringAnswered());
  // Another store object reads what the keyring holds, not what the first one remembers.
  KeychainSecretStore other(QStringLiteral("Vorlane Hub tests"));
  EXPECT_EQ(runTask(other.read(QStringLiteral("k"))), std::optional<QString>(QStringLiteral("s3cret-value")));
  runTask(other.remove(QStringLiteral("k")));
  EXPECT_EQ(runTask(store.read(QStringLiteral("k"))), std::nullopt);
  EXPECT_TRUE(filesHolding(QDir::homePath(), {"s3cret-value"}).empty());
}

TEST_F(WithKeyringTest, NewRunRestoresTheUserAndSignOutEndsIt) {
  QString uid;
  {
    auto first = serviceOnKeyring();
    uid = runTask(first->signInWithCustomToken(cloud->customToken()))->uid();
  }
  auto second = serviceOnKeyring();
  const IdentityUserPtr restored = firstUser(*second);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->uid(), uid);
  EXPECT_FALSE(restored->isAnonymous());
  EXPECT_EQ(restStatus(runTask(restored->idToken())), 200);
  EXPECT_EQ(filesHolding(QDir::homePath(), issuedTokens()), std::vector<std::string>())
      << "the keyring keeps its secrets encrypted";

  runTask(second->signOut());
  second.reset();
  EXPECT_EQ(firstUser(*serviceOnKeyring()), nullptr);
}

TEST_F(WithKeyringTest, HandleSignsInAtTheConfiguredHostAndKeepsTheSignInInTheKeyring) {
  ServiceConfig config = ServiceConfig::fromEnvironment();
  config.authUrl = cloud->baseUrl();
  qputenv("VORLANE_AUTH_API_KEY", "fake-api-key");
  const auto overrides = [this, config] {
    return state::Container({state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(time)),
                             state::overrideWithValue(serviceConfigProvider, config)});
  };
  QString uid;
  {
    state::Container c = overrides();
    uid = runTask(c.read(identityServiceProvider)->signInAnonymously())->uid();
  }
  {
    state::Container c = overrides();
    const IdentityUserPtr restored = firstUser(*c.read(identityServiceProvider));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->uid(), uid);
    EXPECT_TRUE(restored->isAnonymous());
  }
  qunsetenv("VORLANE_AUTH_API_KEY");
}

TEST_F(WithoutKeyringTest, SecretsStayInMemoryAndNoFileHoldsAToken) {
  KeychainSecretStore store;
  runTask(store.write(QStringLiteral("k"), QStringLiteral("s3cret-value")));
  EXPECT_FALSE(store.keyringAnswered());
  EXPECT_EQ(runTask(store.read(QStringLiteral("k"))), std::optional<QString>(QStringLiteral("s3cret-value")));

  {
    auto s = serviceOnKeyring();
    const IdentityUserPtr account = runTask(s->signInWithCustomToken(cloud->customToken()));
    advance(std::chrono::hours(1));
    EXPECT_EQ(restStatus(runTask(account->idToken())), 200) << "the refresh token in memory still serves this run";
  }
  EXPECT_EQ(firstUser(*serviceOnKeyring()), nullptr) << "nothing outlives the run";
  std::vector<std::string> secrets = issuedTokens();
  secrets.push_back("s3cret-value");
  EXPECT_EQ(filesHolding(QDir::homePath(), secrets), std::vector<std::string>());
}

// The calls end after the time-out with the secret in memory and a line in the log; what was
// written and removed while the keyring was silent reaches it once it answers, in order, so a
// removal is not undone by the late write before it.
TEST_F(WithSilentKeyringTest, SecretsGoToMemoryAndTheKeyringGetsTheLastWordWhenItAnswers) {
  KeychainSecretStore store(QStringLiteral("Vorlane Hub tests"), kSilentLimit);
  runTask(store.write(QStringLiteral("gone"), QStringLiteral("first-secret")));
  EXPECT_FALSE(store.keyringAnswered());
  EXPECT_TRUE(logged("gave no answer within " + std::to_string(kSilentLimit.count()) +
                     " ms: gone is kept in memory for this run"))
      << ::testing::PrintToString(logs);
  EXPECT_EQ(runTask(store.read(QStringLiteral("gone"))), std::optional<QString>(QStringLiteral("first-secret")));
  runTask(store.remove(QStringLiteral("gone")));
  EXPECT_EQ(runTask(store.read(QStringLiteral("gone"))), std::nullopt);
  runTask(store.write(QStringLiteral("kept"), QStringLiteral("second-secret")));
  EXPECT_EQ(runTask(store.read(QStringLiteral("kept"))), std::optional<QString>(QStringLiteral("second-secret")));
  EXPECT_TRUE(logged("the keyring has not answered yet: kept is kept in memory for this run"));

  wake();
  ASSERT_TRUE(fakes::processEventsUntil([&] { return readAfresh(QStringLiteral("kept")).has_value(); }));
  EXPECT_EQ(readAfresh(QStringLiteral("kept")), std::optional<QString>(QStringLiteral("second-secret")));
  EXPECT_EQ(readAfresh(QStringLiteral("gone")), std::nullopt);
  EXPECT_TRUE(logged("the keyring answered late"));
  EXPECT_TRUE(filesHolding(QDir::homePath(), {"first-secret", "second-secret"}).empty());
}

}  // namespace
