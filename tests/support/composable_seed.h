#pragma once

// The fake cloud's seeded scenes and assets, as its data files hold them: what the service
// serves, read here without the fake.

#include <QDir>
#include <QFile>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/utils/json.h"
#include "tools/fake_cloud/fake_cloud.h"

namespace vorlane::fakes {

struct ComposableSeed {
  std::vector<Json> composables;  // REST detail replies
  std::vector<Json> versions;     // REST version detail replies
  std::vector<Json> feed;         // GetComposableFeedPeek items of the seeded account

  const Json* composable(std::int64_t id) const { return byId(composables, id); }
  const Json* version(std::int64_t id) const { return byId(versions, id); }
  std::vector<Json> versionsOf(std::int64_t composableId) const {
    std::vector<Json> out;
    for (const Json& v : versions) {
      if (v["composable_id"] == Json(composableId)) out.push_back(v);
    }
    return out;
  }

 private:
  static const Json* byId(const std::vector<Json>& records, std::int64_t id) {
    for (const Json& r : records) {
      if (r["id"] == Json(id)) return &r;
    }
    return nullptr;
  }
};

inline std::vector<Json> composableSeedFile(const char* name) {
  QFile file(QDir(fake_cloud::FakeCloud::defaultDataDir()).filePath(QString::fromLatin1(name)));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  const Json list = Json::parse(file.readAll().toStdString());
  EXPECT_TRUE(list.is_array() && !list.empty()) << name;
  return list.get<std::vector<Json>>();
}

// `seed` with each "storage:<file>" address, and the expiry beside it, as `served` has them, once
// `served` names the file "seeds/<file>" of the storage host `base` there: the fake cloud signs
// those addresses as it starts.
inline Json withServedSeedFiles(Json seed, const Json& served, const QString& base) {
  if (seed.is_object() && served.is_object()) {
    for (auto it = seed.begin(); it != seed.end(); ++it) {
      if (!served.contains(it.key())) continue;
      const Json& there = served[it.key()];
      const std::string key = it.key();
      if (it->is_string() && key.ends_with("download_url") && it->get<std::string>().starts_with("storage:")) {
        const std::string file = it->get<std::string>().substr(8);
        const std::string prefix = base.toStdString() + "/_storage/files/seeds/" + file + "?";
        EXPECT_TRUE(there.is_string() && there.get<std::string>().starts_with(prefix)) << key << ": " << there.dump();
        *it = there;
        const std::string expire = key.substr(0, key.size() - 3) + "expire";
        if (seed.contains(expire) && served.contains(expire)) seed[expire] = served[expire];
      } else {
        *it = withServedSeedFiles(*it, there, base);
      }
    }
  } else if (seed.is_array() && served.is_array() && seed.size() == served.size()) {
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = withServedSeedFiles(seed[i], served[i], base);
  }
  return seed;
}

inline const ComposableSeed& composableSeed() {
  static const ComposableSeed seed{composableSeedFile("composables.json"),
                                   composableSeedFile("composable_versions.json"),
                                   composableSeedFile("composable_feed.json")};
  return seed;
}

}  // namespace vorlane::fakes
