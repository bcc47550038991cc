/*
 * Splits results into entities stored once per type and key, and puts them together again on
 * reading. A write normalizes the JSON into a pending map, stores the entries that differ, then
 * reads again for the watchers that touched a changed key. A read follows references from the
 * result's root entry and notes each key it visits, which is how a watcher learns what it depends
 * on. Watchers are held weakly and called after the store is up to date.
 */
#include "app/api/graphql/normalized_cache.h"

#include <algorithm>
#include <cstring>
#include <variant>

#include "gql/runtime/request.h"
#include "gql/runtime/serializers.h"

namespace vorlane::api {

namespace {

constexpr int kMaxCacheDepth = 64;  // deeper than any document: a reference cycle

// A reference is an object whose single member is "__ref"; one more member makes it plain data.
bool isCacheRef(const gql::Json& v) { return v.is_object() && v.size() == 1 && v.contains("__ref"); }

std::string cacheTypeName(const gql::Json& v) {
  auto it = v.find("__typename");
  return it != v.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Objects of one type merge field by field; anything else replaces what was there.
gql::Json mergeCacheValue(const gql::Json* existing, const gql::Json& incoming) {
  // With {"a":1,"b":2} stored, an incoming {"b":3} gives {"a":1,"b":3}. Two objects that both lack
  // "__typename" count as the same type and merge. Lists and references are replaced whole.
  if (!existing || !existing->is_object() || !incoming.is_object() || isCacheRef(*existing) || isCacheRef(incoming) ||
      cacheTypeName(*existing) != cacheTypeName(incoming)) {
    return incoming;
  }
  gql::Json merged = *existing;
  for (auto it = incoming.begin(); it != incoming.end(); ++it) {
    auto old = merged.find(it.key());
    merged[it.key()] = mergeCacheValue(old == merged.end() ? nullptr : &*old, it.value());
  }
  return merged;
}

}  // namespace

const std::unordered_map<std::string, TypePolicy>& defaultTypePolicies() {
  static const std::unordered_map<std::string, TypePolicy> policies = {
      {"Composable", {"uid", {"nested_updated_at"}}},
      {"ComposableVersion", {"uid", {"updated_at"}}},
      {"Take", {"uid", {"nested_updated_at"}}},
      {"Creator", {"uid", {}}},
      {"Render", {"uid", {}}},
      {"ComposablePeek", {"uid", {}}},
  };
  return policies;
}

NormalizedCache::NormalizedCache(std::shared_ptr<CacheStore> store,
                                 std::unordered_map<std::string, TypePolicy> policies)
    : store_(std::move(store)), policies_(std::move(policies)) {}

// Takes the data's record kind from the declared type of the request's "optimisticResponse" field;
// no value needs to be set there.
const gql::RecordDesc* NormalizedCache::dataKind(const gql::RecordData& request) {
  const gql::RecordDesc& desc = request.desc();
  for (int i = 0; i < desc.fieldCount; ++i) {
    if (std::strcmp(desc.fields[i].name, "optimisticResponse") == 0 && desc.fields[i].type.kind == gql::Kind::Record) {
      return desc.fields[i].type.recordDesc();
    }
  }
  return nullptr;
}

gql::RecordPtr NormalizedCache::parseData(const gql::RecordData& request, const gql::Json& data) {
  const gql::RecordDesc* kind = dataKind(request);
  if (!kind) throw std::logic_error(std::string(request.desc().name) + " is no operation request");
  return gql::serializers().read(*kind, data);
}

// The kind comes from the operation the request names, or from the document's first operation when
// the name is empty. Callers test the "Mutation." prefix, and stored results are found by the
// whole string, so a change of format loses them.
std::string NormalizedCache::rootKey(const gql::RecordData& request) {
  const gql::Request exec = gql::execRequestOf(request);
  std::string kind = "Query";
  for (const auto& def : exec.operation->document.definitions) {
    const auto* op = std::get_if<graphql::OperationDefinition>(&def.node);
    if (!op || (!exec.operation->operationName.empty() && op->name != exec.operation->operationName)) continue;
    if (op->operation == "mutation") kind = "Mutation";
    if (op->operation == "subscription") kind = "Subscription";
    break;
  }
  return kind + "." + exec.operation->operationName + "(" + exec.variables.dump() + ")";
}

// Entries pending in this write win over the store, so an entity that occurs twice in one result
// builds on its first occurrence.
const gql::Json* NormalizedCache::current(const std::string& key,
                                          const std::unordered_map<std::string, gql::Json>& pending) const {
  auto it = pending.find(key);
  return it != pending.end() ? &it->second : store_->get(key);
}

// Works from the inside out, adding entities to `out` and leaving references in their place.
// {"__typename":"Creator","uid":"c1"} becomes {"__ref":"Creator:c1"}, with its fields under
// "Creator:c1" in `out`.
gql::Json NormalizedCache::normalize(const gql::Json& value, bool rulesReplace,
                                     std::unordered_map<std::string, gql::Json>& out) {
  if (value.is_array()) {
    gql::Json list = gql::Json::array();
    for (const auto& e : value) list.push_back(normalize(e, rulesReplace, out));
    return list;
  }
  if (!value.is_object()) return value;
  gql::Json fields = gql::Json::object();
  // The children go first, so if this same entity is nested inside itself, the lookup of
  // `existing` below already sees what the inner one wrote.
  for (auto it = value.begin(); it != value.end(); ++it) fields[it.key()] = normalize(it.value(), rulesReplace, out);

  auto policy = policies_.find(cacheTypeName(value));
  if (policy == policies_.end()) return fields;
  auto key = value.find(policy->second.keyField);
  // Without a plain key value the object has no id and stays inside its parent. A numeric key is
  // written as its JSON text: 7 on a Take gives "Take:7".
  if (key == value.end() || key->is_null() || key->is_structured()) return fields;
  const std::string id = policy->first + ":" + (key->is_string() ? key->get<std::string>() : key->dump());

  const gql::Json* existing = current(id, out);
  // Starts from the known fields, so those this operation did not select are kept.
  gql::Json entity = existing && existing->is_object() ? *existing : gql::Json::object();
  const auto& merged = policy->second.mergedFields;
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    auto old = entity.find(it.key());
    const bool known = old != entity.end() && !old->is_null();
    // With "nested_updated_at" stored as 5 and 9 coming in, variables {"first":10} keep the 5,
    // while {"uid":"x"} store the 9. A stored null counts as unknown and is replaced either way.
    if (known && !rulesReplace && std::find(merged.begin(), merged.end(), it.key()) != merged.end()) continue;
    entity[it.key()] = mergeCacheValue(old == entity.end() ? nullptr : &*old, it.value());
  }
  out[id] = std::move(entity);
  return gql::Json{{"__ref", id}};
}

std::optional<gql::Json> NormalizedCache::denormalize(const gql::Json& value, std::set<std::string>* touched,
                                                      int depth) const {
  // Each step into a reference, a list element or a field adds one to the depth. Past the limit
  // the whole read is a miss, so a cycle of references ends instead of overflowing the stack.
  if (depth > kMaxCacheDepth) return std::nullopt;
  if (isCacheRef(value)) {
    const std::string id = value["__ref"].get<std::string>();
    // Noted before the lookup, so a watcher whose read failed on a missing entity is still woken
    // when that entity is written.
    if (touched) touched->insert(id);
    const gql::Json* entity = store_->get(id);
    if (!entity) return std::nullopt;
    return denormalize(*entity, touched, depth + 1);
  }
  if (value.is_array()) {
    gql::Json list = gql::Json::array();
    for (const auto& e : value) {
      auto d = denormalize(e, touched, depth + 1);
      // One missing part makes the whole result a miss; a partial result is not returned.
      if (!d) return std::nullopt;
      list.push_back(std::move(*d));
    }
    return list;
  }
  if (!value.is_object()) return value;
  gql::Json object = gql::Json::object();
  for (auto it = value.begin(); it != value.end(); ++it) {
    auto d = denormalize(it.value(), touched, depth + 1);
    if (!d) return std::nullopt;
    object[it.key()] = std::move(*d);
  }
  return object;
}

std::optional<gql::Json> NormalizedCache::readJson(const gql::RecordData& request,
                                                   std::set<std::string>* touched) const {
  const std::string key = rootKey(request);
  if (touched) touched->insert(key);
  const gql::Json* root = store_->get(key);
  if (!root) return std::nullopt;
  return denormalize(*root, touched, 0);
}

gql::RecordPtr NormalizedCache::readQuery(const gql::RecordData& request) const {
  auto json = readJson(request, nullptr);
  if (!json) return nullptr;
  try {
    return parseData(request, *json);
  } catch (const std::exception&) {
    return nullptr;  // written by a document that selected less: a miss
  }
}

void NormalizedCache::writeQuery(const gql::RecordData& request, const gql::RecordData& data, Watcher* writer) {
  writeData(rootKey(request), gql::execRequestOf(request).variables, data.toJson(), writer);
}

void NormalizedCache::writeData(const std::string& key, const gql::Json& vars, const gql::Json& data, Watcher* writer) {
  // Tells whether merged fields may be replaced: true for null or {} variables and for any that
  // hold "uid", false for {"first":10}.
  const bool rulesReplace = !vars.is_object() || vars.contains("uid") || vars.empty();
  std::unordered_map<std::string, gql::Json> out;
  gql::Json root = normalize(data, rulesReplace, out);
  // The root entry is replaced, not merged with the earlier result. Entities it no longer refers
  // to stay in the store.
  out[key] = std::move(root);

  std::set<std::string> changed;
  for (auto& [key, value] : out) {
    const gql::Json* old = store_->get(key);
    // Equal values are not counted as changes, so writing the same result again wakes no watcher.
    if (old && *old == value) continue;
    changed.insert(key);
    store_->put(key, std::move(value));
  }

  // New results are gathered first and told after the loop, because a callback may write or watch
  // again and so alter `watchers_`. The shared pointers keep each watcher alive until its call.
  std::vector<std::pair<std::shared_ptr<Watcher>, gql::RecordPtr>> told;
  std::erase_if(watchers_, [](const std::weak_ptr<Watcher>& w) { return w.expired(); });
  for (const auto& weak : watchers_) {
    auto w = weak.lock();
    if (!w) continue;
    if (w.get() == writer) {
      refresh(*w);
      continue;
    }
    const bool affected =
        std::any_of(changed.begin(), changed.end(), [&](const std::string& k) { return w->touched.count(k) > 0; });
    if (!affected) continue;
    std::set<std::string> touched;
    auto json = readJson(*w->request, &touched);
    // Updated even when the read missed or gave an equal result, since the references followed may
    // have changed.
    w->touched = std::move(touched);
    // A miss is not told, and `last` keeps the earlier result to compare with once the data is
    // complete again.
    if (!json || json == w->last) continue;
    w->last = json;
    try {
      told.emplace_back(w, parseData(*w->request, *json));
    } catch (const std::exception&) {
    }
  }
  for (auto& [w, parsed] : told) w->onChange(parsed);
}

// The cache keeps a weak pointer, so the caller must hold the returned watcher; letting it go ends
// the watch.
std::shared_ptr<NormalizedCache::Watcher> NormalizedCache::watch(gql::RecordPtr request,
                                                                 std::function<void(gql::RecordPtr)> onChange) {
  auto w = std::make_shared<Watcher>();
  w->request = std::move(request);
  w->onChange = std::move(onChange);
  // Sets the starting point, so onChange is not called for what the cache holds already.
  refresh(*w);
  watchers_.push_back(w);
  return w;
}

void NormalizedCache::refresh(Watcher& watcher) const {
  std::set<std::string> touched;
  watcher.last = readJson(*watcher.request, &touched);
  watcher.touched = std::move(touched);
}

}  // namespace vorlane::api
