#pragma once

// Whether a take's files (and its scene version's sky capture) are all in the dependency folder,
// for the take views: false while its download runs, the failure's text after a failed one, else
// what the disk says once the take and its version are known. Discarded when nobody looks.

#include <cstdint>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <QString>

#include "app/data_models/composables/composable_version.h"
#include "app/data_models/takes/take.h"
#include "app/state/container.h"

namespace vorlane {

struct TakeIsDownloaded {
  bool downloaded = false;
  std::optional<std::string> error;
  bool operator==(const TakeIsDownloaded&) const = default;
};

class TakeIsDownloadedController final : public state::AsyncNotifier<TakeIsDownloaded> {
 public:
  explicit TakeIsDownloadedController(std::int64_t takeId) : takeId_(takeId) {}

 protected:
  QCoro::Task<TakeIsDownloaded> buildAsync() override;

 private:
  static QCoro::Task<TakeIsDownloaded> known(TakeIsDownloaded value);
  static QCoro::Task<TakeIsDownloaded> onDisk(Take take, ComposableVersion version, QString deps);

  std::int64_t takeId_;
};

extern const state::NotifierFamily<TakeIsDownloadedController, std::int64_t> takeIsDownloadedProvider;

}  // namespace vorlane
