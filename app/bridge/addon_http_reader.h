#pragma once

// The add-on endpoint's HTTP reader lives in an object of its own beside the application
// (libvorlane_addon_http_reader.so, on Qt HTTP Server and the Qt WebSockets it brings), opened
// when the first connection comes: a start maps neither Qt library. The two sides meet through
// this header alone: the reader hands each request whole, as plain values, to a sink.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace vorlane {

struct AddonHttpHead {
  QByteArray method;  // as Qt names it: "Get", "Post", ...
  QString path;       // of the request target, without its query
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
};

class AddonHttpReaderApi {
 public:
  using Sink = std::function<void(AddonHttpHead, QTcpSocket*)>;
  virtual ~AddonHttpReaderApi() = default;
  // Reads the connections `server` hands over, those pending included.
  virtual void bind(QTcpServer* server) = 0;
};

// The reader object's one entry: a reader that hands its requests to `sink`.
using AddonHttpReaderNew = AddonHttpReaderApi* (*)(AddonHttpReaderApi::Sink sink);
inline constexpr const char* kAddonHttpReaderNew = "vorlane_addon_http_reader_new";

}  // namespace vorlane
