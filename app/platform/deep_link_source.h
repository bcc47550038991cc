#pragma once

// Incoming deep links: the platform's stream of link URIs, and the buffer that holds every link
// from the first moment of start-up until the deep-link holder takes the stream over.

#include <QObject>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

namespace vorlane {

// The scheme of the application's own links, as the host registers it with the desktop (its
// desktop entry's x-scheme-handler, the bundle's URL types).
inline constexpr char kAppLinkScheme[] = "vorlane";

struct LinkHandlers {
  std::function<void(const QUrl&)> link;
  std::function<void(const std::string&)> error;
  std::function<void()> done;
};

class DeepLinkSource {
 public:
  virtual ~DeepLinkSource() = default;
  // Starts delivering links to the handlers; may raise when the platform refuses.
  virtual void subscribe(LinkHandlers handlers) = 0;
};

// Links handed to the application as file-open events, or by the host (command line, the
// instance channel). What the host delivers before the library subscribes (it starts after the
// window's first frame) is kept and handed over, in order, on subscribing.
class QtDeepLinkSource final : public QObject, public DeepLinkSource {
  Q_OBJECT
 public:
  explicit QtDeepLinkSource(QObject* parent = nullptr);
  void subscribe(LinkHandlers handlers) override;
  void deliver(const QUrl& url);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  LinkHandlers handlers_;
  std::deque<QUrl> early_;
};

// One a run, held by the container (appLinksStaticProvider).
class AppLinksStatic {
 public:
  // Subscribes to the source at once and buffers what arrives; a failure is logged and leaves
  // the buffer unset.
  QCoro::Task<> setup(std::shared_ptr<DeepLinkSource> source);
  bool isSetUp() const { return setUp_; }

  // Takes the stream over: the buffered links first, in order, then the live ones. While nobody
  // listens, links are buffered again.
  void listen(LinkHandlers handlers);
  void cancel();
  std::size_t buffered() const { return buffer_.size(); }

 private:
  void onLink(const QUrl& url);
  void onError(const std::string& error);
  void onDone();

  std::shared_ptr<DeepLinkSource> source_;
  bool setUp_ = false;
  std::deque<QUrl> buffer_;
  std::deque<std::string> bufferedErrors_;
  bool bufferedDone_ = false;
  LinkHandlers listener_;
  bool listening_ = false;
  // Gone with the buffer, so that a source outliving it cannot reach it.
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace vorlane
