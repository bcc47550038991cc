#pragma once

// One connection of an event stream at a time: its client, its request, and the reading of its
// blocks into events. The holder on it decides what events and failures mean, and when to connect
// again (SseReconnect holds the rules of that).

#include <QUrl>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/data_models/sse/rig_subscription.h"
#include "app/data_models/sse/sse_event.h"
#include "app/platform/sse_client.h"
#include "app/state/common/sse_event_reader.h"

namespace vorlane {

class SseStream {
 public:
  struct Handlers {
    // Whether the holder still takes deliveries; nothing else is called when it does not.
    std::function<bool()> live;
    // A block without a name.
    std::function<void()> heartbeat;
    // A block read into an event; a block that is none costs only itself (SseEventReader).
    std::function<void(const SSEEvent&)> event;
    std::function<void(const SseError&)> failed;
  };

  // Logs, and reads blocks, under the holder's logger.
  explicit SseStream(std::string loggerName);
  ~SseStream();
  SseStream(const SseStream&) = delete;
  SseStream& operator=(const SseStream&) = delete;

  // The address of `path` at `base`, the whole list of subscriptions as one query component.
  static QUrl url(const QUrl& base, const char* path, const std::vector<RigSubscription>& subscriptions);

  // Subscribes `client` at `url` (an address at `base`, which alone is logged).
  void open(std::unique_ptr<SseClient> client, const QUrl& base, const QUrl& url, Handlers handlers);
  // Ends the connection and its client at once; not from inside the client's deliveries.
  void drop();
  // Ends the connection; its client goes at once outside every stream's deliveries, otherwise on a
  // later turn.
  void close();
  // Ends the connection; its client goes on a later turn.
  void closeLater();
  void reportOnce(const std::string& kind, const std::string& text) { reader_.reportOnce(kind, text); }

 private:
  std::string loggerName_;
  SseEventReader reader_;
  std::unique_ptr<SseClient> client_;
};

}  // namespace vorlane
