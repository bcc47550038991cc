// Reading a GraphQL answer and writing it into the normalized cache, as the client does. Whatever
// the body, the link either fails with a LinkFailure or gives data and errors; data that reads as
// a request's result is written and reads back from the cache equal, hashing alike (unless it holds
// one keyed object twice with other fields: then one copy stays, and stays put); data that does
// not read fails with the records' own error; any JSON data can be written under a data id and
// read back without the cache failing.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>

#include "app/api/graphql/links.h"
#include "app/api/graphql/normalized_cache.h"
#include "gql/composables/get_composable_feed_peek.h"
#include "gql/composables/graphql/request_models/composable_feed_request.h"
#include "gql/remote_config/get_remote_config_latest.h"

namespace {

[[noreturn]] void graphqlFuzzFault(const std::string& what) {
  std::fprintf(stderr, "graphql: %s\n", what.c_str());
  std::abort();
}

class GraphqlFuzzStore final : public vorlane::api::CacheStore {
 public:
  const vorlane::gql::Json* get(const std::string& key) const override {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
  }
  void put(const std::string& key, vorlane::gql::Json value) override { entries_[key] = std::move(value); }
  std::vector<std::string> keys() const override {
    std::vector<std::string> out;
    for (const auto& [key, value] : entries_) out.push_back(key);
    return out;
  }
  void clear() override { entries_.clear(); }

 private:
  std::map<std::string, vorlane::gql::Json> entries_;
};

// Whether a keyed object (one the cache stores once, by its type and uid) appears twice with other
// fields: the cache keeps one of them, so the result cannot read back as written.
bool graphqlFuzzConflicts(const vorlane::gql::Json& value, std::map<std::string, std::string>& seen) {
  if (value.is_array()) {
    for (const auto& item : value) {
      if (graphqlFuzzConflicts(item, seen)) return true;
    }
    return false;
  }
  if (!value.is_object()) return false;
  const auto type = value.find("__typename");
  const auto uid = value.find("uid");
  if (type != value.end() && type->is_string() && uid != value.end() && uid->is_string() &&
      vorlane::api::defaultTypePolicies().count(type->get<std::string>())) {
    const auto [at, added] = seen.emplace(type->get<std::string>() + ":" + uid->get<std::string>(), value.dump());
    if (!added && at->second != value.dump()) return true;
  }
  for (const auto& [key, member] : value.items()) {
    if (graphqlFuzzConflicts(member, seen)) return true;
  }
  return false;
}

void graphqlFuzzWrite(const vorlane::gql::RecordData& request, const vorlane::gql::Json& data) {
  vorlane::api::NormalizedCache cache(std::make_shared<GraphqlFuzzStore>());
  vorlane::gql::RecordPtr parsed;
  try {
    parsed = vorlane::api::NormalizedCache::parseData(request, data);
  } catch (const vorlane::gql::DeserializationError&) {
    return;
  } catch (const std::exception& e) {
    graphqlFuzzFault(std::string("data failure of another kind: ") + e.what());
  }
  if (!parsed) graphqlFuzzFault("data read to nothing");
  try {
    cache.writeQuery(request, *parsed);
    const vorlane::gql::RecordPtr back = cache.readQuery(request);
    if (!back) graphqlFuzzFault("written result does not read back: " + parsed->toJson().dump());
    std::map<std::string, std::string> seen;
    if (graphqlFuzzConflicts(parsed->toJson(), seen)) {
      // One copy of each object is kept: written again, what was read back reads back the same.
      cache.writeQuery(request, *back);
      const vorlane::gql::RecordPtr again = cache.readQuery(request);
      if (!again || !(*again == *back))
        graphqlFuzzFault("a merged result moves when written again: " + back->toJson().dump());
      return;
    }
    if (!(*back == *parsed)) graphqlFuzzFault("read back unequal: " + parsed->toJson().dump());
    if (back->hash() != parsed->hash()) graphqlFuzzFault("read back hashes apart: " + parsed->toJson().dump());
  } catch (const std::exception& e) {
    graphqlFuzzFault(std::string("cache failure: ") + e.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto remoteConfig = vorlane::gql::GGetRemoteConfigLatestReq::create([](auto&) {});
  static const auto feedPage = vorlane::gql::composableFeedPageReq(
      vorlane::gql::ComposableFeedRequest({.requestId = "feed"}), 0, 20, vorlane::gql::FetchPolicy::NetworkOnly);
  const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  vorlane::api::LinkResult result;
  try {
    result = vorlane::api::HttpLink::readReply(200, body);
  } catch (const vorlane::api::LinkFailure&) {
    return 0;
  } catch (const std::exception& e) {
    graphqlFuzzFault(std::string("link failure of another kind: ") + e.what());
  }
  if (result.errors) {
    for (const auto& error : *result.errors) (void)error.message;
  }
  // As the client does: only object data is read.
  if (!result.data.is_object() || result.data.empty()) return 0;
  graphqlFuzzWrite(*remoteConfig, result.data);
  graphqlFuzzWrite(*feedPage, result.data);
  // Any data, whatever its shape, under a request's data id: a read gives a result or nothing.
  for (const vorlane::gql::RecordData* request : {static_cast<const vorlane::gql::RecordData*>(remoteConfig.get()),
                                                  static_cast<const vorlane::gql::RecordData*>(feedPage.get())}) {
    try {
      vorlane::api::NormalizedCache cache(std::make_shared<GraphqlFuzzStore>());
      cache.writeData(vorlane::api::NormalizedCache::rootKey(*request), vorlane::gql::Json::object(), result.data);
      (void)cache.readQuery(*request);
    } catch (const std::exception& e) {
      graphqlFuzzFault(std::string("raw write failure: ") + e.what());
    }
  }
  return 0;
}
