// The seeded account's composable feed through the repository over HTTP: its own items come
// first and each reads to the summary of its seeded feed item, which agrees with the full
// composable the REST service holds.

#include <gtest/gtest.h>

#include "app/api/repositories/composable_repository.h"
#include "app/data_models/composables/composable.h"
#include "app/data_models/composables/composable_peek.h"
#include "tests/support/composable_seed.h"
#include "tests/support/graphql_session.h"

using namespace vorlane;

namespace seeded_feed {
namespace {

// Wraps a ready client in a task, the form in which the repository asks its source for one.
QCoro::Task<api::GraphqlClientPtr> clientOf(api::GraphqlClientPtr client) { co_return client; }

// Signs in with the account's token, since the seeded items belong to that account and the feed is
// limited to owned ones. The clock is never advanced here, so the time-out watch has no part in
// the result.
TEST(SeededComposableFeed, TheAccountsItemsReadToTheirSeededSummaries) {
  fakes::GraphqlSession session;
  auto client = session.client(session.openBox(), session.accountIdToken());
  api::ComposableRepositoryImpl composables([c = client] { return clientOf(c); }, std::make_shared<ManualTime>());
  const auto& seed = fakes::composableSeed();

  gql::ComposableFeedRequest feed({.requestId = "scene-feed-global", .feedScope = gql::GFeedScope::owned});
  auto stream = composables.getFeed(feed, 0, 20, gql::FetchPolicy::NetworkOnly);
  ASSERT_TRUE(fakes::runTask(stream->next()));  // the placeholder
  auto page = fakes::runTask(stream->next());
  ASSERT_TRUE(page && page->data) << page->linkException.value_or("");
  const auto rows = (*page->data)->getComposablesPeekFeed();
  // The feed may hold more rows than the seed, so the count is a lower bound. It must be an
  // assertion that stops the test, because the loop indexes the rows by the seed's length.
  ASSERT_GE(rows.size(), seed.feed.size());
  for (std::size_t i = 0; i < seed.feed.size(); ++i) {
    SCOPED_TRACE(seed.feed[i]["uid"].get<std::string>());
    const ComposablePeek read = ComposablePeek::fromGql(rows[i]);
    // A thumbnail of the seed's own files is served at the fake's signed address.
    Json servedJson = seed.feed[i];
    // The served address cannot be known from the seed, so it is copied from the row that was
    // read. The comparison below therefore covers the other fields, and a row without a thumbnail
    // address leaves the seed's value in place.
    if (read.thumbnailDownloadUrl) servedJson["thumbnail_download_url"] = *read.thumbnailDownloadUrl;
    const auto served = gql::GComposablePeekData::fromJson(
        fakes::withServedSeedFiles(seed.feed[i], servedJson, session.cloud.baseUrl().toString()));
    // The expected summary goes through the same conversion as the row, so both sides are compared
    // in the same form.
    const ComposablePeek expected = ComposablePeek::fromGql(*served);
    EXPECT_EQ(read, expected) << read.toString() << "\n" << expected.toString();

    // Looks up the full composable by the id just read. The null check has to stop the test, as
    // the next step dereferences the pointer.
    const Json* full = seed.composable(read.id);
    ASSERT_NE(full, nullptr);
    const Composable composable = Composable::fromJson(*full);
    // The feed item and the full composable are separate records, so the fields they share are
    // compared one by one. Two of them sit deeper in the full record: the reality bridge flag
    // under its extras and the owner's uid under its owner.
    EXPECT_EQ(read.uid, composable.uid);
    EXPECT_EQ(read.name, composable.name);
    EXPECT_EQ(read.updatedAt, composable.updatedAt);
    EXPECT_EQ(read.createdAt, composable.createdAt);
    EXPECT_EQ(read.currentComposableVersionId, composable.currentComposableVersionId);
    EXPECT_EQ(read.updatingComposableVersionId, composable.updatingComposableVersionId);
    EXPECT_EQ(read.reprocessingComposableVersionId, composable.reprocessingComposableVersionId);
    EXPECT_EQ(read.takeCount, composable.takeCount);
    EXPECT_EQ(read.completedTakeCount, composable.completedTakeCount);
    EXPECT_EQ(read.inDefaultCollection, composable.inDefaultCollection);
    EXPECT_EQ(read.inFavouritesCollection, composable.inFavouritesCollection);
    EXPECT_EQ(read.realityBridge, composable.extras.realityBridge);
    EXPECT_EQ(read.editingEnabled, composable.editingEnabled);
    EXPECT_EQ(read.ownerUid, composable.owner.uid);
  }
}

}  // namespace

}  // namespace seeded_feed
