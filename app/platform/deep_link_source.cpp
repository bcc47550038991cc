/*
 * Carries links from the system's open events to a listener, and queues them while there is none.
 * QtDeepLinkSource filters the application's events and hands links to its subscriber;
 * AppLinksStatic subscribes to a source in setup() and passes links, errors and the end of the
 * stream to the handlers given to listen(). Both stages buffer, so setup() and listen() may come
 * in either order.
 */
#include "app/platform/deep_link_source.h"

#include <QCoreApplication>
#include <QFileOpenEvent>

#include <exception>
#include <utility>

#include "app/utils/logging.h"

namespace vorlane {

QtDeepLinkSource::QtDeepLinkSource(QObject* parent) : QObject(parent) {}

void QtDeepLinkSource::subscribe(LinkHandlers handlers) {
  auto* app = QCoreApplication::instance();
  // Thrown before anything is changed; AppLinksStatic::setup catches and logs it.
  if (!app) throw std::runtime_error("no application to receive links");
  handlers_ = std::move(handlers);
  // Qt moves a filter that is already installed instead of adding it twice, so subscribing again
  // does not double the links.
  app->installEventFilter(this);
  if (!handlers_.link) return;
  // The queue is emptied before the handler runs, so a link delivered meanwhile cannot alter the
  // list being walked.
  for (std::deque<QUrl> early = std::exchange(early_, {}); const QUrl& url : early) handlers_.link(url);
}

void QtDeepLinkSource::deliver(const QUrl& url) {
  if (handlers_.link) {
    handlers_.link(url);
  } else {
    early_.push_back(url);
  }
}

bool QtDeepLinkSource::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FileOpen) {
    auto* open = static_cast<QFileOpenEvent*>(event);
    // Local files and empty links go on to the base class, so other parts of the application still
    // receive those events.
    if (!open->url().isEmpty() && !open->url().isLocalFile()) {
      deliver(open->url());
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

QCoro::Task<> AppLinksStatic::setup(std::shared_ptr<DeepLinkSource> source) {
  try {
    // The handlers hold generation_ only weakly and test it before touching `this`: once it is
    // released, late calls from the source do nothing.
    std::weak_ptr<int> gen = generation_;
    source->subscribe(LinkHandlers{[this, gen](const QUrl& url) {
                                     if (!gen.expired()) onLink(url);
                                   },
                                   [this, gen](const std::string& e) {
                                     if (!gen.expired()) onError(e);
                                   },
                                   [this, gen] {
                                     if (!gen.expired()) onDone();
                                   }});
    // Reached only when subscribe() did not throw, so a failed setup leaves both members as they
    // were.
    source_ = std::move(source);
    setUp_ = true;
  } catch (const std::exception& e) {
    Logger::get("app_links_controller").severe(std::string(e.what()));
  } catch (...) {
    Logger::get("app_links_controller").severe(std::string("unknown error subscribing to links"));
  }
  co_return;
}

void AppLinksStatic::onLink(const QUrl& url) {
  if (listening_ && listener_.link) {
    listener_.link(url);
  } else {
    buffer_.push_back(url);
  }
}

void AppLinksStatic::onError(const std::string& error) {
  if (listening_ && listener_.error) {
    listener_.error(error);
  } else {
    bufferedErrors_.push_back(error);
  }
}

void AppLinksStatic::onDone() {
  if (listening_ && listener_.done) {
    listener_.done();
  } else {
    bufferedDone_ = true;
  }
}

void AppLinksStatic::listen(LinkHandlers handlers) {
  listener_ = std::move(handlers);
  listening_ = true;
  // Each link leaves the queue before its handler runs, so it is not handed over twice. listening_
  // is read again each time, so after a cancel() the rest stays queued for the next listen().
  while (listening_ && !buffer_.empty()) {
    QUrl url = buffer_.front();
    buffer_.pop_front();
    if (listener_.link) listener_.link(url);
  }
  // The replay gives links first, then errors, then the end, whatever order they arrived in.
  while (listening_ && !bufferedErrors_.empty()) {
    std::string e = bufferedErrors_.front();
    bufferedErrors_.pop_front();
    if (listener_.error) listener_.error(e);
  }
  if (listening_ && bufferedDone_) {
    // Cleared before the call, so a buffered end is replayed once.
    bufferedDone_ = false;
    if (listener_.done) listener_.done();
  }
}

// The subscription to the source and the queues stay, so later links wait for the next listen().
void AppLinksStatic::cancel() {
  listening_ = false;
  listener_ = {};
}

}  // namespace vorlane

#include "moc_deep_link_source.cpp"
