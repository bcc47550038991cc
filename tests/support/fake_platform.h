#pragma once

// Fakes of the platform layers: each records what it was asked to do.

#include <QUrl>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/clipboard.h"
#include "app/platform/deep_link_source.h"
#include "app/platform/folder_picker.h"
#include "app/platform/native_updater.h"
#include "app/platform/sse_client.h"
#include "app/platform/window_manager.h"
#include "app/state/container.h"

namespace vorlane::fakes {

class FakeWindowManager final : public WindowManager {
 public:
  QCoro::Task<> ensureInitialized() override;
  QCoro::Task<> waitUntilReadyToShow(WindowOptions o) override;
  QCoro::Task<> setSize(QSize s) override;
  QCoro::Task<> center() override;

  bool fail = false;
  std::vector<std::string> calls;
  std::optional<WindowOptions> options;
  QSize size;
};

class FakeNativeUpdater final : public NativeUpdater {
 public:
  QCoro::Task<> setFeedUrl(QUrl url) override;
  QCoro::Task<> setScheduledCheckInterval(int seconds) override;
  QCoro::Task<> checkForUpdates(bool inBackground) override;
  std::vector<std::string> calls;
};

class FakeDeepLinkSource final : public DeepLinkSource {
 public:
  void subscribe(LinkHandlers h) override {
    if (failSubscribe) throw std::runtime_error("no link stream");
    handlers = std::move(h);
  }
  void send(const QString& url) { handlers.link(QUrl(url)); }
  bool failSubscribe = false;
  LinkHandlers handlers;
};

class FakeFolderPicker final : public FolderPicker {
 public:
  QCoro::Task<std::optional<QString>> pickFolder(QString, QString start) override;
  std::optional<QString> answer;
  int calls = 0;
  QString startFolder;  // the last call's
};

// Keeps the copied text and whether it was marked sensitive.
class FakeClipboard final : public Clipboard {
 public:
  void setText(const QString& t, bool sensitive = false) override {
    current = t;
    lastSensitive = sensitive;
    copies.push_back(t);
  }
  QString text() const override { return current; }
  void clear() override { current.clear(); }

  QString current;
  bool lastSensitive = false;
  std::vector<QString> copies;
};

// An event stream that opens nothing and never answers: for a sign-in shown a code where no
// gateway is (the stream of a code shown is followed).
class QuietSseClient final : public SseClient {
 public:
  void subscribe(const QUrl&, const Headers&, Handlers) override {}
  void unsubscribe() override {}
};
state::Override quietSseClients();

}  // namespace vorlane::fakes
