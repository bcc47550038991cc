// A new run of the sign-in finds the user in the desktop keyring; without one it shows a new
// code. These run only through run_with_keyring.sh, with a home and a session bus of their own.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "tests/support/run_task.h"
#include "tests/support/sign_in_fixture.h"

using namespace vorlane;

namespace {

class SignInAcrossRuns : public test::SignInFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    if (qEnvironmentVariable("VORLANE_KEYRING_SANDBOX") != QLatin1String(GetParam())) {
      GTEST_SKIP() << "runs in the " << GetParam() << " sandbox only";
    }
  }
  // Each run reads the keyring through a store of its own. The silent keyring is stopped and
  // cannot answer within any limit: a short one spares each run the product's full wait.
  bool keyringHoldsTheAccount() {
    const auto probe = std::make_shared<KeychainSecretStore>();
    return until([&] {
      const auto stored = fakes::runTask(probe->read(RestIdentityService::kSecretKey));
      return stored && stored->contains(cloud->accountFirebaseUid());
    });
  }
  void startRunOnKeyring() {
    const bool silent = std::string(GetParam()) == "silent";
    secrets = std::make_shared<KeychainSecretStore>(QStringLiteral("Vorlane Hub"),
                                                    silent ? std::chrono::milliseconds(1000) : kKeyringAnswerLimit);
    startRun();
  }
};

TEST_P(SignInAcrossRuns, TheNextRunRestoresTheUserOnlyWhereAKeyringAnswers) {
  const bool keyring = std::string(GetParam()) == "keyring";
  startRunOnKeyring();
  const auto first = waitForCode();
  cloud->approveLoginToken(QString::fromStdString(first.loginTokenUid));
  ASSERT_TRUE(untilState<auth_state::LoggedIn>()) << auth().toString();
  const int codes = cloud->graphqlRequests("CreateLoginToken").size();
  // The sign-in is stored after it is shown: the next run starts once the keyring has it.
  if (keyring) {
    ASSERT_TRUE(keyringHoldsTheAccount());
  }

  startRunOnKeyring();
  if (keyring) {
    ASSERT_TRUE(untilState<auth_state::LoggedIn>()) << auth().toString();
    EXPECT_EQ(names(), (std::vector<std::string>{"uninitialized", "loggedIn"}));
    EXPECT_EQ(auth().as<auth_state::LoggedIn>()->firebaseUser->uid(), cloud->accountFirebaseUid());
    EXPECT_EQ(cloud->graphqlRequests("CreateLoginToken").size(), codes);
  } else {
    const auto second = waitForCode();
    EXPECT_NE(second.loginToken, first.loginToken);
    EXPECT_EQ(cloud->graphqlRequests("CreateLoginToken").size(), codes + 1);
  }
  expectNoSecretInLogs();
}

// A keyring that is there but never answers holds up neither the code nor the sign-in: the
// token stays in memory, the log says so, and the next run starts signed out.
TEST_P(SignInAcrossRuns, ASilentKeyringLeavesTheSignInToMemory) {
  if (std::string(GetParam()) != "silent") GTEST_SKIP() << "the silent keyring's case";
  startRunOnKeyring();
  const auto first = waitForCode();
  cloud->approveLoginToken(QString::fromStdString(first.loginTokenUid));
  ASSERT_TRUE(untilState<auth_state::LoggedIn>()) << auth().toString();
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& l) {
    return l.find("secret_store: ") == 0 && l.find("kept in memory for this run") != std::string::npos;
  })) << ::testing::PrintToString(logs);
  expectNoSecretInLogs();
}

// With the product's own limit, the stopped keyring holds up neither the code nor the sign-in:
// both come while the store still waits for its answers. Once the keyring goes on, the sign-in
// written off their path lands in it, and the next run restores it. The last case of the
// sandbox: the keyring answers from here on.
TEST_P(SignInAcrossRuns, AStoppedKeyringHoldsUpNothingAndGetsTheSignInOnceItGoesOn) {
  if (std::string(GetParam()) != "silent") GTEST_SKIP() << "the silent keyring's case";
  const pid_t keyring = static_cast<pid_t>(qEnvironmentVariableIntValue("VORLANE_SILENT_KEYRING_PID"));
  ASSERT_GT(keyring, 0);
  secrets = std::make_shared<KeychainSecretStore>();
  startRun();
  idle(std::chrono::duration_cast<Duration>(RestIdentityService::kStoredSignInPatience));
  const auto code = waitForCode();
  cloud->approveLoginToken(QString::fromStdString(code.loginTokenUid));
  ASSERT_TRUE(untilState<auth_state::LoggedIn>()) << auth().toString();
  EXPECT_FALSE(logs.holds("gave no answer within")) << "nothing waited for the keyring's limit";

  ASSERT_EQ(::kill(keyring, SIGCONT), 0);
  ASSERT_TRUE(keyringHoldsTheAccount());
  secrets = std::make_shared<KeychainSecretStore>();
  startRun();
  ASSERT_TRUE(untilState<auth_state::LoggedIn>()) << auth().toString();
  EXPECT_EQ(names(), (std::vector<std::string>{"uninitialized", "loggedIn"}));
  expectNoSecretInLogs();
}

INSTANTIATE_TEST_SUITE_P(Sandboxes, SignInAcrossRuns, ::testing::Values("keyring", "silent", "none"));

}  // namespace
