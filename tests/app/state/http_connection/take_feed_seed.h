#pragma once

// The fake cloud's seeded takes put where the take feed reads them: the record in the local cache
// and the real files in a dependencies folder.

#include <QString>

#include <functional>
#include <optional>

#include "app/data_models/composables/dep_helpers.h"
#include "app/state/await_async.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "tests/support/composable_seed.h"
#include "tests/support/run_task.h"
#include "tests/support/test_files.h"
#include "tools/fake_cloud/take_seed.h"

namespace vorlane::test {

// The seeded take in the cache, changed first by `edit`.
inline void cacheSeededTake(state::Container& c, const fake_cloud::TakeSeed& seed, qint64 id,
                            const std::function<void(Json&)>& edit = nullptr) {
  Json json = *seed.take(id);
  if (edit) edit(json);
  const Take take = Take::fromJson(json);
  LocalCacheDatabase& db = *fakes::runTask(state::awaitData(c, cacheDatabaseProvider));
  db.writeTxn([&] { db.takeWrappers().put(TakeWrapper::of(take, json.dump())); });
}

// The take's own files with their real bytes, its zips unpacked, and the sky file of the version
// it is taken to belong to (its own unless given).
inline void downloadSeededTake(const fake_cloud::TakeSeed& seed, qint64 id, const QString& deps,
                               std::optional<std::int64_t> versionId = std::nullopt) {
  const Take take = Take::fromJson(*seed.take(id));
  for (const fake_cloud::TakeSeedFile& file : seed.filesOf(id)) {
    for (const FileDownloadRequest& r : DepHelpers::getTakeDeps(take, deps)) {
      if (r.checksum == file.checksum) fakes::touchFile(DepHelpers::depPath(r, deps), file.bytes);
    }
  }
  for (const std::optional<QString>& zipped : {take.getDepthPath(deps, true), take.getHumanDepthPath(deps, true)}) {
    if (zipped && !zipped->endsWith(".exr")) fakes::touchFile(*zipped + "/frame_000000.exr", "exr");
  }
  const ComposableVersion version =
      ComposableVersion::fromJson(*fakes::composableSeed().version(versionId.value_or(take.composableVersionId)));
  for (const FileDownloadRequest& r : DepHelpers::getTakeCvDeps(version))
    fakes::touchFile(DepHelpers::depPath(r, deps), "hdr");
}

}  // namespace vorlane::test
