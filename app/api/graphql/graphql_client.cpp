/*
 * Turns operation requests into response streams, with requests of the same key sharing one
 * channel. A request joins or opens its channel, sets the cache watch, and launches an execution
 * that asks the cache, the link or both by policy and publishes to the channel's live readers.
 * Readers and running executions own the channel and the channel owns its cache watcher, while the
 * client's map holds channels weakly. So the watch ends once the last reader and execution are
 * gone.
 */
#include "app/api/graphql/graphql_client.h"

#include <optional>
#include <variant>

#include "app/utils/async.h"
#include "gql/runtime/operation_request_fields.h"
#include "gql/runtime/request.h"

namespace vorlane::api {

struct GraphqlClient::Channel {
  // Weak, because each reader owns the channel: strong pointers here would form a cycle and keep
  // both alive for good.
  std::vector<std::weak_ptr<ResponseStream>> readers;
  std::shared_ptr<NormalizedCache::Watcher> watcher;

  // Locks the live readers into a local list first, so a push that leads to readers being added or
  // dropped cannot disturb the loop over them.
  void publish(const GraphqlResponse& response) {
    std::vector<std::shared_ptr<ResponseStream>> live;
    for (const auto& r : readers) {
      if (auto s = r.lock()) live.push_back(std::move(s));
    }
    std::erase_if(readers, [](const std::weak_ptr<ResponseStream>& r) { return r.expired(); });
    for (const auto& s : live) s->push(response);
  }
};

namespace {

// A reader keeps its channel, and so the channel's cache watch, open.
class ChannelReader final : public ResponseStream {
 public:
  explicit ChannelReader(std::shared_ptr<GraphqlClient::Channel> channel) : channel_(std::move(channel)) {}

 private:
  std::shared_ptr<GraphqlClient::Channel> channel_;
};

std::optional<std::string> requestIdOf(const gql::RecordData& request) {
  const auto* id = std::get_if<std::string>(&request.fields()[gql::operation_request::requestId].v);
  return id ? std::optional<std::string>(*id) : std::nullopt;
}

bool isMutation(const gql::RecordData& request) { return NormalizedCache::rootKey(request).rfind("Mutation.", 0) == 0; }

GraphqlResponse responseOf(const gql::RecordPtr& request, DataSource source, gql::RecordPtr data = nullptr) {
  GraphqlResponse r;
  r.request = request;
  r.dataSource = source;
  r.data = std::move(data);
  return r;
}

// The arguments are taken by value, so the link, cache, channel and request stay alive across the
// wait even if the client or the readers go away.
QCoro::Task<> executeGraphqlRequest(std::shared_ptr<Link> link, std::shared_ptr<NormalizedCache> cache,
                                    std::shared_ptr<GraphqlClient::Channel> channel, gql::RecordPtr request) {
  try {
    const gql::FetchPolicy policy = GraphqlClient::policyOf(*request);
    const bool readsCache = policy == gql::FetchPolicy::CacheFirst || policy == gql::FetchPolicy::CacheAndNetwork ||
                            policy == gql::FetchPolicy::CacheOnly;
    if (readsCache) {
      gql::RecordPtr cached = cache->readQuery(*request);
      // A cache-only miss is published too, with source Cache and no data, since no network answer
      // will follow it.
      if (cached || policy == gql::FetchPolicy::CacheOnly) {
        // Brings the watcher's last result level with what is published next, so a later write
        // that leaves this result equal is not told again.
        if (channel->watcher) cache->refresh(*channel->watcher);
        channel->publish(responseOf(request, DataSource::Cache, cached));
      }
      if (policy == gql::FetchPolicy::CacheOnly || (cached && policy == gql::FetchPolicy::CacheFirst)) co_return;
    }

    GraphqlResponse response = responseOf(request, DataSource::Link);
    try {
      const LinkRequest sent{gql::execRequestOf(*request), {}};
      LinkResult result = co_await link->send(sent);
      response.linkException = std::move(result.failure);
      response.graphqlErrors = std::move(result.errors);
      // Null or empty data leaves the response without data. GraphQL errors do not stop the parse,
      // so a partial answer carries both.
      if (!response.linkException && result.data.is_object() && !result.data.empty()) {
        try {
          response.data = NormalizedCache::parseData(*request, result.data);
        } catch (const std::exception& e) {
          response.linkException = std::string("unreadable data: ") + e.what();
        }
      }
    } catch (const std::exception& e) {
      response.linkException = e.what();
    }
    // The write comes before the publish, so a reader that turns to the cache on this answer finds
    // it there. Passing the channel's watcher as the writer keeps the same result from arriving
    // twice, once from the watch and once from the publish below.
    if (response.data && policy != gql::FetchPolicy::NoCache) {
      cache->writeQuery(*request, *response.data, channel->watcher.get());
    }
    channel->publish(response);
  } catch (const std::exception& e) {
    GraphqlResponse failed = responseOf(request, DataSource::None_);
    failed.linkException = e.what();
    channel->publish(failed);
  }
}

}  // namespace

GraphqlClient::GraphqlClient(std::shared_ptr<Link> link, std::shared_ptr<NormalizedCache> cache)
    : link_(std::move(link)), cache_(std::move(cache)) {}

GraphqlClient::~GraphqlClient() = default;

gql::FetchPolicy GraphqlClient::policyOf(const gql::RecordData& request) {
  if (const auto* p = std::get_if<gql::EnumVal>(&request.fields()[gql::operation_request::fetchPolicy].v))
    return gql::FetchPolicy::fromIndex(p->index);
  return isMutation(request) ? gql::FetchPolicy::NoCache : gql::FetchPolicy::CacheAndNetwork;
}

ResponseStreamPtr GraphqlClient::request(gql::RecordPtr operationRequest) {
  const auto id = requestIdOf(*operationRequest);
  // The prefixes keep a request id from meeting an equal-request key. Without an id the policy is
  // part of the key, so the same query under two policies gets two channels.
  const std::string key =
      id ? "id:" + *id
         : "eq:" + NormalizedCache::rootKey(*operationRequest) + "/" + policyOf(*operationRequest).toString();
  std::erase_if(channels_, [](const auto& entry) { return entry.second.expired(); });
  std::shared_ptr<Channel> channel = channels_[key].lock();
  if (!channel) {
    channel = std::make_shared<Channel>();
    channels_[key] = channel;
  }
  // A no-cache request sets no watch, so its channel hears of cache changes only if another
  // request with the same id set one.
  if (policyOf(*operationRequest) != gql::FetchPolicy::NoCache) {
    // The channel owns the watcher and the watcher owns this callback, so a strong pointer
    // captured here would be a cycle.
    std::weak_ptr<Channel> weak = channel;
    if (!channel->watcher) {
      channel->watcher = cache_->watch(operationRequest, [weak](gql::RecordPtr data) {
        auto ch = weak.lock();
        if (ch) ch->publish(responseOf(ch->watcher->request, DataSource::Cache, std::move(data)));
      });
    } else {
      // The channel keeps one watcher, which follows the newest request: later cache notices are
      // read for that request and carry it.
      channel->watcher->request = operationRequest;
    }
  }
  auto reader = std::make_shared<ChannelReader>(channel);
  // The reader is registered and given its placeholder before the launch. A cache hit can be
  // published without any wait, and would otherwise miss the reader or come ahead of the
  // placeholder.
  channel->readers.push_back(reader);
  reader->push(responseOf(operationRequest, DataSource::None_));
  launch(executeGraphqlRequest(link_, cache_, channel, operationRequest), "graphql request");
  return reader;
}

}  // namespace vorlane::api
