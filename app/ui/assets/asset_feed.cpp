/*
 * Turns a submitted search into a feed request, reads returned pages into rows, and takes an asset
 * out of both the rows and the page cache. The request is the feed holder's key, the repository
 * provider its source and assetFeedItems its page reader. On removal the feed drops its rows, and
 * its callback launches a coroutine that rewrites the cached page.
 */
#include "app/ui/assets/asset_feed.h"

#include <exception>
#include <utility>

#include "app/api/graphql/normalized_cache.h"
#include "app/state/await_async.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/repositories/repository_providers.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace asset_feed {
namespace {

Logger& log() { return Logger::get(kAssetFeedLogger); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The repository handle as the feed holder takes it: the composable repository is a feed one.
const state::Provider<std::shared_ptr<api::ComposableFeedRepository>> repositoryProvider(
    "assetFeedRepositoryProvider", [](state::Ref& ref) -> std::shared_ptr<api::ComposableFeedRepository> {
      return ref.watch(composableRepositoryProvider);
    });

}  // namespace
}  // namespace asset_feed

std::string assetSearchText(std::string_view submitted) {
  // The kept text is [begin, end). The second loop stops at begin, so text of blanks alone gives
  // an empty string. With two blanks before "red chair" and one after, begin ends at 2 and end at
  // 11, and 9 characters are copied.
  std::size_t begin = 0, end = submitted.size();
  while (begin < end && asset_feed::isBlank(submitted[begin])) ++begin;
  while (end > begin && asset_feed::isBlank(submitted[end - 1])) --end;
  return std::string(submitted.substr(begin, end - begin));
}

gql::ComposableFeedRequest assetFeedFilter(const std::optional<std::string>& search) {
  gql::ComposableFeedRequest::Fields f;
  // Stays absent without a submission, so that case and a blank search get different ids: one ends
  // in "null", the other in the dash. Neither sets nameMatch.
  std::optional<std::string> text;
  if (search) text = assetSearchText(*search);
  f.requestId = "scene-feed-global-" + (text ? *text : std::string("null"));
  if (text && !text->empty()) f.nameMatch = *text;
  f.feedScope = gql::GFeedScope::owned;
  f.statusTypes = {gql::GComposableStatusType::PrivateComposableStatus,
                   gql::GComposableStatusType::PublishedComposableStatus};
  f.composableTypes = {gql::GComposableTypeKey::AssetComposableType};
  f.ordering = gql::GOrdering::descending;
  return gql::ComposableFeedRequest(std::move(f));
}

std::vector<ComposablePeek> assetFeedItems(const AssetFeedPage* page) {
  std::vector<ComposablePeek> out;
  if (!page || !*page) return out;
  for (const auto& item : (*page)->getComposablesPeekFeed()) {
    // The try sits inside the loop so that one bad item costs itself and not the page.
    try {
      out.push_back(ComposablePeek::fromGql(item));
    } catch (const std::exception& e) {
      asset_feed::log().warning(std::string("skipping a feed item: ") + e.what());
    }
  }
  return out;
}

AssetFeed::AssetFeed(const gql::ComposableFeedRequest& request)
    : AssetFeedNotifier(asset_feed::repositoryProvider, request, assetFeedItems, kAssetFeedLogger,
                        Options{true, [](const ComposablePeek& p) { return p.uid; }}) {}

const state::NotifierFamily<AssetFeed, gql::ComposableFeedRequest> assetFeedProvider("assetFeedProvider");

void removeAssetFromFeed(state::Container& container, AssetFeedNotifier& feed, const std::string& uid) {
  feed.deleteWhere([&uid](const AssetFeedRow& row) { return row.result.uid == uid; },
                   [&container](const ComposablePeek& result, const AssetFeedOperationRequest& page) {
                     launch(removeAssetFromCachedPage(container, result.uid, result.toString(), page),
                            "asset cache patch");
                   });
}

// The strings and the page are taken by value because the coroutine suspends below and may outlive
// the caller's own; the container is a reference and must stay alive until the coroutine ends.
QCoro::Task<> removeAssetFromCachedPage(state::Container& container, std::string uid, std::string resultText,
                                        AssetFeedOperationRequest page) {
  std::shared_ptr<api::NormalizedCache> cache = co_await state::awaitData(container, cacheProvider);
  const gql::RecordData* request = page.request.get();
  gql::RecordPtr cached = request ? cache->readQuery(*request) : nullptr;
  // A page without a request, a cache miss and a record of another type all give null here, so
  // past the check request can be dereferenced.
  const auto* data = dynamic_cast<const gql::GGetComposableFeedPeekData*>(cached.get());
  if (!data) {
    asset_feed::log().severe("pageQuery is null for " + resultText);
    co_return;
  }
  std::shared_ptr<const gql::GGetComposableFeedPeekData> without = gql::withoutComposable(*data, uid);
  cache->writeQuery(*request, *without);
}

}  // namespace vorlane
