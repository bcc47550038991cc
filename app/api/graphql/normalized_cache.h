#pragma once

// The normalized cache of the GraphQL client. A result is written as its record's JSON form;
// objects of the keyed types (the type policies below) are stored once, as "<type>:<uid>", and
// the result points to them. Objects of other types have no identity of their own: they stay
// inside the object that holds them, merged field by field with what it held before. A result
// is keyed by its operation and the JSON form of its variables, never by request id.
//
// Reads and writes are synchronous steps of the event loop. Open streams watch what their last
// read touched and are told when a write changes it.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "gql/runtime/record.h"

namespace vorlane::api {

// Where the cache keeps its entries: a key-value box (JSON objects by data id).
class CacheStore {
 public:
  virtual ~CacheStore() = default;
  virtual const gql::Json* get(const std::string& key) const = 0;
  virtual void put(const std::string& key, gql::Json value) = 0;
  virtual std::vector<std::string> keys() const = 0;
  virtual void clear() = 0;
};

struct TypePolicy {
  std::string keyField;
  // Fields under the merge rule: a known value is replaced only by an operation whose
  // variables hold "uid", or that has no variables.
  std::vector<std::string> mergedFields;
};

// "Composable", "ComposableVersion", "Take", "Creator", "Render", "ComposablePeek" by "uid".
const std::unordered_map<std::string, TypePolicy>& defaultTypePolicies();

class NormalizedCache {
 public:
  struct Watcher {
    gql::RecordPtr request;
    std::set<std::string> touched;
    std::optional<gql::Json> last;
    std::function<void(gql::RecordPtr data)> onChange;
  };

  explicit NormalizedCache(std::shared_ptr<CacheStore> store,
                           std::unordered_map<std::string, TypePolicy> policies = defaultTypePolicies());

  // The stored result of the request, parsed with its data kind; null when there is none or it
  // no longer reads as that kind.
  gql::RecordPtr readQuery(const gql::RecordData& request) const;
  // Replaces the stored result of the request, then tells the watchers it changed. The
  // writer's own watcher (if any) is brought up to date without being told.
  void writeQuery(const gql::RecordData& request, const gql::RecordData& data, Watcher* writer = nullptr);
  // The same for a result given as JSON under its data id, written by an operation with these
  // variables.
  void writeData(const std::string& rootKey, const gql::Json& variables, const gql::Json& data,
                 Watcher* writer = nullptr);

  // Calls onChange with the request's new result whenever a write changes it.
  std::shared_ptr<Watcher> watch(gql::RecordPtr request, std::function<void(gql::RecordPtr)> onChange);
  // Brings a watcher up to date with what the cache holds now.
  void refresh(Watcher& watcher) const;

  CacheStore& store() const { return *store_; }

  // The data id of the request's result: "Query.<operation>(<variables>)".
  static std::string rootKey(const gql::RecordData& request);
  // The data record kind of an operation request.
  static const gql::RecordDesc* dataKind(const gql::RecordData& request);
  // The request's data read from JSON; raises on a failed read.
  static gql::RecordPtr parseData(const gql::RecordData& request, const gql::Json& data);

 private:
  std::optional<gql::Json> readJson(const gql::RecordData& request, std::set<std::string>* touched) const;
  std::optional<gql::Json> denormalize(const gql::Json& value, std::set<std::string>* touched, int depth) const;
  gql::Json normalize(const gql::Json& value, bool rulesReplace, std::unordered_map<std::string, gql::Json>& out);
  const gql::Json* current(const std::string& key, const std::unordered_map<std::string, gql::Json>& pending) const;

  std::shared_ptr<CacheStore> store_;
  std::unordered_map<std::string, TypePolicy> policies_;
  std::vector<std::weak_ptr<Watcher>> watchers_;
};

}  // namespace vorlane::api
