// The reader object: Qt's HTTP reader over the endpoint's listener (app/bridge/addon_http_reader.h).

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QUrl>

#include <type_traits>

#include "app/bridge/addon_http_reader.h"

namespace vorlane {
namespace {

// Turns each request that Qt has parsed into an AddonHttpHead and hands it to the sink together
// with its socket.
class AddonHttpReader final : public QAbstractHttpServer, public AddonHttpReaderApi {
 public:
  explicit AddonHttpReader(Sink sink) : sink_(std::move(sink)) {}

  void bind(QTcpServer* server) override { QAbstractHttpServer::bind(server); }

 protected:
  // Returning true tells Qt that the request is taken, so Qt sends no answer of its own: the reply
  // on the socket is left to the sink.
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    AddonHttpHead head;
    // The method is the enum's key, such as "Get" for a GET request, not the upper-case word of
    // the protocol.
    head.method =
        QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(static_cast<int>(request.method())));
    head.path = request.url().path();
    head.headers = request.headers();
    head.body = request.body();
    sink_(std::move(head), socket);
    return true;
  }
  // Qt calls this for requests that handleRequest turns down, and it turns none down; the base
  // class still demands a body.
  void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

 private:
  Sink sink_;
};

}  // namespace
}  // namespace vorlane

extern "C" __attribute__((visibility("default"))) vorlane::AddonHttpReaderApi* vorlane_addon_http_reader_new(
    vorlane::AddonHttpReaderApi::Sink sink) {
  return new vorlane::AddonHttpReader(std::move(sink));
}

static_assert(std::is_same_v<decltype(&vorlane_addon_http_reader_new), vorlane::AddonHttpReaderNew>);
