#include "app/bridge/addon_notice_client.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/utils/qt_awaits.h"

namespace vorlane {

QCoro::Task<> postAddonNotice(std::uint16_t port, QByteArray json, std::chrono::milliseconds timeout) {
  QNetworkAccessManager manager;
  // A proxy from the environment must not see, or swallow, what goes to the add-on.
  manager.setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
  request.setHeader(QNetworkRequest::ContentLengthHeader, json.size());
  request.setTransferTimeout(static_cast<int>(timeout.count()));
  std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, QByteArrayLiteral("post"), json));
  co_await replyFinished(reply.get());
  // Any answer counts: an add-on that answers with an error status still got the notice.
  if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
    reply->readAll();
    co_return;
  }
  throw std::runtime_error(reply->errorString().toStdString());
}

}  // namespace vorlane
