/*
 * Defines the providers the feed tests share; the repository one throws unless overridden, so a
 * test must supply its own repository before a feed reads it.
 */
#include "tests/support/scripted_feed_repository.h"

namespace vorlane::fakes {

const state::Provider<std::shared_ptr<TestFeedRepository>> testFeedRepositoryProvider(
    "testFeedRepositoryProvider",
    [](state::Ref&) -> std::shared_ptr<TestFeedRepository> { throw std::logic_error("no test feed repository"); });

const state::NotifierFamily<TestFeed, std::string> testFeedFamily("testFeedFamily");

const state::NotifierFamily<TestNetworkFeed, std::string> testNetworkFeedFamily("testNetworkFeedFamily");

}  // namespace vorlane::fakes
