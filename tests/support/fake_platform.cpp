/*
 * Implements the fakes' coroutines: they note the call, keep what a test may want to read back,
 * and finish without awaiting anything. Calls with arguments are logged as one string, such as
 * "setScheduledCheckInterval 3600", so a test can compare order and values together.
 */
#include "tests/support/fake_platform.h"

#include <stdexcept>

#include "app/state/platform/sse_client_provider.h"

namespace vorlane::fakes {

QCoro::Task<> FakeWindowManager::ensureInitialized() {
  calls.push_back("ensureInitialized");
  // The call is already logged when this throws, and the exception reaches the caller through the
  // task when it is awaited.
  if (fail) throw std::runtime_error("window manager failed");
  co_return;
}

QCoro::Task<> FakeWindowManager::waitUntilReadyToShow(WindowOptions o) {
  calls.push_back("waitUntilReadyToShow");
  options = o;
  // Kept in step with setSize, so `size` holds the latest size asked for by either road.
  size = o.size;
  co_return;
}

QCoro::Task<> FakeWindowManager::setSize(QSize s) {
  calls.push_back("setSize");
  size = s;
  co_return;
}

QCoro::Task<> FakeWindowManager::center() {
  calls.push_back("center");
  co_return;
}

QCoro::Task<> FakeNativeUpdater::setFeedUrl(QUrl url) {
  calls.push_back("setFeedUrl " + url.toString().toStdString());
  co_return;
}

QCoro::Task<> FakeNativeUpdater::setScheduledCheckInterval(int seconds) {
  calls.push_back("setScheduledCheckInterval " + std::to_string(seconds));
  co_return;
}

QCoro::Task<> FakeNativeUpdater::checkForUpdates(bool inBackground) {
  calls.push_back(std::string("checkForUpdates ") + (inBackground ? "true" : "false"));
  co_return;
}

QCoro::Task<std::optional<QString>> FakeFolderPicker::pickFolder(QString, QString start) {
  ++calls;
  startFolder = start;
  co_return answer;
}

state::Override quietSseClients() {
  // The factory makes a new client per call, so no two users share one.
  return state::overrideWithValue(sseClientFactoryProvider, SseClientFactory([]() -> std::unique_ptr<SseClient> {
                                    return std::make_unique<QuietSseClient>();
                                  }));
}

}  // namespace vorlane::fakes
