// The seeded scenes, assets and versions fetched from the fake cloud over HTTP through the
// composable client read to the records their seed files hold.

#include <gtest/gtest.h>

#include "app/data_models/composables/composable.h"
#include "app/data_models/composables/composable_peek.h"
#include "app/data_models/composables/composable_version.h"
#include "app/rest/composable_api_client.h"
#include "tests/app/rest/rest_fixture.h"
#include "tests/support/composable_seed.h"

namespace vorlane::rest_testing {
namespace {

// Each test gets its own cloud and its own client. Both tests that walk the seed take their ids
// from it, so newly seeded records are covered without a change here.
class SeededComposablesTest : public RestFixture {
 protected:
  void SetUp() override {
    // Has to come first: makeClient reads the cloud's base URL and the token source, and both are
    // null until the base SetUp has run.
    RestFixture::SetUp();
    client = makeClient<ComposableApiClient>();
  }
  std::unique_ptr<ComposableApiClient> client;
  const fakes::ComposableSeed& seed = fakes::composableSeed();
};

TEST_F(SeededComposablesTest, EachComposableAndVersionReadsToItsSeededRecord) {
  const QString base = cloud->baseUrl().toString();
  for (const Json& served : seed.composables) {
    const std::int64_t id = served["id"].get<std::int64_t>();
    // The expected record can't be a literal, since it depends on the base URL, which is known
    // only once the cloud has started.
    const Composable expected =
        Composable::fromJson(fakes::withServedSeedFiles(served, cloud->seededComposable(id), base));
    SCOPED_TRACE(expected.id);
    const Composable read = drive(client->getComposable(expected.id));
    EXPECT_EQ(read, expected) << read.toString() << "\n" << expected.toString();
  }
  for (const Json& served : seed.versions) {
    const std::int64_t id = served["id"].get<std::int64_t>();
    const ComposableVersion expected =
        ComposableVersion::fromJson(fakes::withServedSeedFiles(served, cloud->seededComposableVersion(id), base));
    SCOPED_TRACE(expected.id);
    const ComposableVersion read = drive(client->getComposableVersionV2(expected.id));
    EXPECT_EQ(read, expected) << read.toString() << "\n" << expected.toString();
  }
}

// The list's summaries say what the full versions say, in the service's order.
TEST_F(SeededComposablesTest, VersionListsSumUpTheComposablesVersions) {
  for (const Json& served : seed.composables) {
    const std::int64_t id = served["id"].get<std::int64_t>();
    SCOPED_TRACE(id);
    const std::vector<ComposableVersionPeekV2> listed = drive(client->listVersions(id));
    const std::vector<Json> versions = seed.versionsOf(id);
    // Must be an ASSERT, because the loop indexes both vectors by i and would run past the end of
    // a shorter seed list.
    ASSERT_EQ(listed.size(), versions.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
      const ComposableVersionPeekV2& peek = listed[i];
      // The seed holds full versions, so they are read as the full type and compared on the six
      // fields checked here.
      const ComposableVersion version = ComposableVersion::fromJson(versions[i]);
      EXPECT_EQ(peek.id, version.id);
      EXPECT_EQ(peek.uid, version.uid);
      EXPECT_EQ(peek.updatedAt, version.updatedAt);
      EXPECT_EQ(peek.createdAt, version.createdAt);
      EXPECT_EQ(peek.contentVersion, version.contentVersion);
      EXPECT_EQ(peek.status, version.status);
    }
  }
}

TEST_F(SeededComposablesTest, AnotherAccountsComposableIsNotFound) {
  // failureOf catches just ApiException; another exception type would escape and fail the test. It
  // gives nullopt when the call succeeds, hence the ASSERT before the dereference.
  const auto failure = failureOf<ApiException>(client->getComposable(999));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->statusCode(), 404);
}

}  // namespace
}  // namespace vorlane::rest_testing
