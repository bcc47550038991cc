#pragma once

// The platform's updater, fed by an appcast feed. Downloading, checking signatures and installing
// are its own work.

#include <QUrl>

#include <memory>

#include <QCoro/QCoroTask>

namespace vorlane {

class NativeUpdater {
 public:
  virtual ~NativeUpdater() = default;
  virtual QCoro::Task<> setFeedUrl(QUrl url) = 0;
  virtual QCoro::Task<> setScheduledCheckInterval(int seconds) = 0;
  // In the foreground the updater shows its own dialogs.
  virtual QCoro::Task<> checkForUpdates(bool inBackground) = 0;
};

// Linux has no native updater: the calls are logged and nothing is downloaded or installed.
class QtNativeUpdater final : public NativeUpdater {
 public:
  QCoro::Task<> setFeedUrl(QUrl url) override;
  QCoro::Task<> setScheduledCheckInterval(int seconds) override;
  QCoro::Task<> checkForUpdates(bool inBackground) override;

 private:
  QUrl feed_;
};

}  // namespace vorlane
