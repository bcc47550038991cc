/*
 * Filters the peeks by status and take type, then sorts the ones that are left. Each filter key
 * that is absent or empty lets everything through, and a peek must pass both tests.
 */
#include "tools/fake_cloud/take_feed_filter.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vorlane::fake_cloud {

namespace {

bool takeFilterAllows(const Json& filter, const char* key, const std::string& value) {
  // A key that is missing, not a list or an empty list sets no limit.
  if (!filter.is_object() || !filter.contains(key) || !filter[key].is_array() || filter[key].empty()) return true;
  return std::find(filter[key].begin(), filter[key].end(), Json(value)) != filter[key].end();
}

}  // namespace

Json takeFeedMatching(const Json& peeks, const Json& filter) {
  std::vector<Json> kept;
  for (const Json& peek : peeks) {
    const std::string status =
        peek.contains("status") ? peek["status"].value("__typename", std::string()) : std::string();
    if (!takeFilterAllows(filter, "status_types", status)) continue;
    if (!takeFilterAllows(filter, "take_types", peek.value("take_type_key", std::string()))) continue;
    kept.push_back(peek);
  }
  // Without an ordering the feed keeps the seeded order.
  if (!filter.is_object() || !filter.contains("ordering") || filter["ordering"].is_null()) {
    Json out = Json::array();
    for (Json& p : kept) out.push_back(std::move(p));
    return out;
  }
  // An ordering other than "ascending" sorts newest first.
  const bool ascending = filter["ordering"] == Json("ascending");
  const auto key = [](const Json& p) {
    // The id breaks ties between equal creation times; a peek without a time sorts as the oldest.
    return std::make_pair(p.value("created_at", std::string()), p.value("id", Json(0)).get<qint64>());
  };
  std::stable_sort(kept.begin(), kept.end(),
                   [&](const Json& a, const Json& b) { return ascending ? key(a) < key(b) : key(b) < key(a); });
  Json out = Json::array();
  for (Json& p : kept) out.push_back(std::move(p));
  return out;
}

}  // namespace vorlane::fake_cloud
