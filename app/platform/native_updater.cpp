/*
 * Serves as the updater where the platform has none: each call finishes without suspending its
 * caller, and a check only writes a log line.
 */
#include "app/platform/native_updater.h"

#include "app/utils/logging.h"

namespace vorlane {

namespace native_updater {
namespace {
Logger& log() { return Logger::get("native_updater"); }
}  // namespace
}  // namespace native_updater

QCoro::Task<> QtNativeUpdater::setFeedUrl(QUrl url) {
  feed_ = std::move(url);
  co_return;
}

// The interval is dropped, since no timer runs here.
QCoro::Task<> QtNativeUpdater::setScheduledCheckInterval(int) { co_return; }

QCoro::Task<> QtNativeUpdater::checkForUpdates(bool inBackground) {
  native_updater::log().info("no native updater on this platform; check skipped (inBackground=" +
                             std::string(inBackground ? "true" : "false") + ")");
  co_return;
}

}  // namespace vorlane
