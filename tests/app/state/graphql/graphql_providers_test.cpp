// The client's handles in a container: the token of the sign-in state of the moment, the box
// under the box-store folder.

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "app/state/auth/auth_controller.h"
#include "app/state/await_async.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/storage/storage_repository_provider.h"
#include "app/storage/box_store.h"
#include "app/utils/logging.h"
#include "gql/remote_config/get_remote_config_latest.h"
#include "tests/support/fake_identity_user.h"
#include "tests/support/fake_platform.h"
#include "tests/support/graphql_session.h"
#include "tests/support/log_capture.h"
#include "tests/support/scripted_auth.h"

using namespace vorlane;

namespace {

struct GraphqlProviders : ::testing::Test {
  // session and boxes come before the container because its overrides take the endpoint and the
  // folder from them, and because they must still exist while it is destroyed.
  fakes::GraphqlSession session;
  QTemporaryDir boxes;
  std::unique_ptr<state::Container> container = std::make_unique<state::Container>(std::vector<state::Override>{
      state::overrideWithValue(graphqlEndpointProvider, session.endpoint()),
      state::overrideWithValue(boxStorePathProvider, boxes.path() + "/"),
      test::scriptedAuth(),
      fakes::quietSseClients(),
  });
  test::LogCapture logs;

  // Awaits the provider on every call, so the caller gets the client belonging to the sign-in
  // state just set. A client kept from before a state change is the old one.
  api::GraphqlClientPtr client() { return fakes::runTask(state::awaitData(*container, clientProvider)); }
};

// NetworkOnly forces the request out to the fake server; an answer from the cache would say
// nothing about the token.
std::shared_ptr<const gql::GGetRemoteConfigLatestReq> remoteConfig() {
  return gql::GGetRemoteConfigLatestReq::create(
      [](gql::GGetRemoteConfigLatestReqBuilder& b) { b.set_fetchPolicy(gql::FetchPolicy::NetworkOnly); });
}

TEST_F(GraphqlProviders, TheTokenGoesOutInExactlyTheFourStatesThatHoldAnAuthorizingUser) {
  const QString token = session.anonymousIdToken();
  // The user-holding states share this one user with a token the server accepts, so a refusal
  // means that the token was not sent, not that it was wrong.
  const IdentityUserPtr user = test::fakeUser(QStringLiteral("anon-1"), true, token);
  struct Case {
    AuthState state;
    bool authorized;
  };
  // Holding a user is not enough: WaitingForVerification and LoggingInWithCustomToken hold the
  // same one and still have to go out without its token.
  const Case cases[] = {
      {AuthState::uninitialized(), false},
      {auth_state::LoggingInAnonymous{}, false},
      {AuthState::loggedInAnonymous(user), true},
      {auth_state::FetchingLoginToken{user, std::nullopt}, true},
      {auth_state::WaitingForVerification{user, "login-token", "login-uid", std::nullopt}, false},
      {auth_state::FetchingAuthToken{user, "login-uid", std::nullopt}, true},
      {auth_state::LoggingInWithCustomToken{user, "custom-token", std::nullopt}, false},
      {AuthState::loggedIn(user), true},
      {AuthState::loggedOut(), false},
  };
  // Keeping the previous client alive means a new one cannot happen to get the same address, so
  // the pointer comparison is reliable. It starts null, so the first round merely requires a
  // client.
  api::GraphqlClientPtr previous;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state.variantName());
    test::scriptedAuthOf(*container).set(c.state);
    api::GraphqlClientPtr current = client();
    EXPECT_NE(current, previous);  // a new client for every state
    previous = current;
    auto answer = fakes::nextAnswer(current->request(remoteConfig()));
    ASSERT_TRUE(answer);
    // The fake refuses a request without its raw token with a 401: a link failure.
    EXPECT_EQ(!answer->hasErrors(), c.authorized) << answer->linkException.value_or("");
    EXPECT_EQ(answer->data != nullptr, c.authorized);
  }
  // The token was sent in four of the nine rounds, and no line captured during any of them may
  // contain it.
  for (const auto& line : logs) EXPECT_EQ(line.find(token.toStdString()), std::string::npos) << line;
}

TEST_F(GraphqlProviders, TheBoxIsGraphqlUnderTheBoxStoreFolderAndACorruptOneIsReplaced) {
  // The damaged file has to be in place before the storage provider is first read, since that read
  // is what opens the box.
  QDir().mkpath(boxes.filePath("graphql"));
  QFile damaged(boxes.filePath("graphql/graphql.box"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write(QByteArray(2048, '\x01'));
  damaged.close();

  auto storage = fakes::runTask(state::awaitData(*container, storageRepositoryProvider));
  // The cast fails if damage made the provider settle for another kind of storage, so a non-null
  // result means a real box is in use again.
  auto box = std::dynamic_pointer_cast<BoxStorageRepository>(storage);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(QDir(boxes.path()).relativeFilePath(box->box().filePath()), "graphql/graphql.box");
  // The replacement has to leave two traces: the name of the replaced file on the box and a log
  // line containing "moved aside".
  EXPECT_FALSE(box->box().replacedFile().isEmpty());
  const bool severe = std::any_of(logs.begin(), logs.end(),
                                  [](const std::string& l) { return l.find("moved aside") != std::string::npos; });
  EXPECT_TRUE(severe);

  // The client works on the new box: the cache is not the run's failure.
  test::scriptedAuthOf(*container)
      .set(AuthState::loggedIn(test::fakeUser(QStringLiteral("u"), false, session.anonymousIdToken())));
  auto answer = fakes::nextAnswer(client()->request(remoteConfig()));
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->hasErrors()) << answer->linkException.value_or("");
  // Keys in the storage show that the answer was written to the new box and not merely delivered
  // to the caller.
  EXPECT_FALSE(storage->graphqlKeys().empty());
}

TEST_F(GraphqlProviders, SigningOutEmptiesTheCacheSoTheNextAccountSeesNothingOld) {
  test::scriptedAuthOf(*container)
      .set(AuthState::loggedIn(test::fakeUser(QStringLiteral("a"), false, session.anonymousIdToken())));
  // Fills the cache first; without this answer the emptiness expected after sign-out would hold
  // from the start.
  ASSERT_TRUE(fakes::nextAnswer(client()->request(remoteConfig())));
  auto storage = fakes::runTask(state::awaitData(*container, storageRepositoryProvider));
  ASSERT_FALSE(storage->graphqlKeys().empty());

  test::scriptedAuthOf(*container).set(AuthState::loggedOut());
  // The cache is emptied while events are processed, not inside set(), so the test has to wait for
  // it.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return storage->graphqlKeys().empty(); }));
  auto cached = gql::GGetRemoteConfigLatestReq::create(
      [](gql::GGetRemoteConfigLatestReqBuilder& b) { b.set_fetchPolicy(gql::FetchPolicy::CacheOnly); });
  // The query is read straight from the cache of the client made for the signed-out state. No
  // network can step in, so null means that nothing of the first account is left.
  EXPECT_EQ(client()->cache()->readQuery(*cached), nullptr);
}

}  // namespace
