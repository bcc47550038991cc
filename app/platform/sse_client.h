#pragma once

// The event-stream client: a GET that stays open and delivers blocks as they arrive. Failures
// come as one error, after which the subscription delivers nothing more: no response head in
// time, a status other than 200, a network failure (before or in the middle of the response), the
// response ending, a line or event over the size cap. Error texts never hold the address's query,
// which carries tokens.

#include <QByteArray>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/platform/sse_parser.h"
#include "app/utils/clock.h"

class QNetworkAccessManager;

namespace vorlane {

enum class SseErrorKind { HeadTimeout, BadStatus, Network, Ended, Oversized };

struct SseError {
  SseErrorKind kind;
  std::string message;
  int status = 0;  // the refusal's HTTP status, for BadStatus
};

class SseClient {
 public:
  using Headers = std::vector<std::pair<QByteArray, QByteArray>>;
  struct Handlers {
    std::function<void(const SseBlock&)> onBlock;
    std::function<void(const SseError&)> onError;
  };

  virtual ~SseClient() = default;
  // Opens the stream; a client carries one subscription at a time (a new one ends the last).
  virtual void subscribe(const QUrl& url, const Headers& headers, Handlers handlers) = 0;
  // Ends the request; nothing is delivered after it. Also done by destroying the client.
  virtual void unsubscribe() = 0;
};

using SseClientFactory = std::function<std::unique_ptr<SseClient>()>;

// The address without its query and fragment, as logs may show it.
std::string sseLogAddress(const QUrl& url);
// A text with every address in it cut before its query or fragment (Qt's error texts name the
// address, in whichever encoding, and the address after redirects too).
std::string sseLogText(std::string_view text);

class QtSseClient final : public SseClient {
 public:
  static constexpr std::chrono::seconds kHeadTimeout{5};

  // The head time-out runs on `delay`.
  explicit QtSseClient(std::shared_ptr<Delay> delay, std::size_t maxSize = SseParser::kDefaultMaxSize);
  ~QtSseClient() override;

  void subscribe(const QUrl& url, const Headers& headers, Handlers handlers) override;
  void unsubscribe() override;

  struct Run;

 private:
  std::shared_ptr<Delay> delay_;
  std::size_t maxSize_;
  std::unique_ptr<QNetworkAccessManager> network_;
  std::shared_ptr<Run> run_;
};

}  // namespace vorlane
