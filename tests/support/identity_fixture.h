#pragma once

// The sign-in service against the fake cloud over real HTTP: the cloud, the service's clock, and
// checks that a token opens the cloud's GraphQL and REST endpoints.

#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/platform/rest_identity_service.h"
#include "app/platform/secret_store.h"
#include "app/utils/clock.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/run_task.h"
#include "tools/fake_cloud/fake_cloud.h"

namespace vorlane::test {

inline constexpr const char* kTokenPath = "/securetoken.googleapis.com/v1/token";

class IdentityFixture {
 public:
  IdentityFixture() {
    fake_cloud::FakeCloudOptions options;
    options.heartbeatIntervalMs = 0;
    cloud = std::make_unique<fake_cloud::FakeCloud>(options);
    QString error;
    started = cloud->start(&error);
    EXPECT_TRUE(started) << error.toStdString();
  }

  std::unique_ptr<RestIdentityService> service(std::shared_ptr<SecretStore> secrets,
                                               QString apiKey = QStringLiteral("fake-api-key")) {
    return std::make_unique<RestIdentityService>(cloud->baseUrl(), std::move(apiKey), std::move(secrets), time);
  }

  // Moves both clocks: the service's and the cloud's, which decides when its tokens expire.
  void advance(std::chrono::seconds by) {
    time->advance(by);
    cloud->advanceClock(by.count());
  }

  int refreshRequests() const { return cloud->requestCount(QString::fromLatin1(kTokenPath)); }

  // The HTTP status of a GraphQL query and of a REST call sent with `idToken`, as the clients send it.
  int graphqlStatus(const QString& idToken) {
    QNetworkRequest request(QUrl(cloud->baseUrl().toString() + QStringLiteral("/graphql")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", idToken.toUtf8());
    const nlohmann::ordered_json body = {
        {"operationName", "GetRemoteConfigLatest"},
        {"query",
         "query GetRemoteConfigLatest {\n  __typename\n  getRemoteConfigLatest {\n    __typename\n    version\n  }\n}"},
        {"variables", nlohmann::ordered_json::object()}};
    return send(network.post(request, QByteArray::fromStdString(body.dump())));
  }
  int restStatus(const QString& idToken) {
    QNetworkRequest request(
        QUrl(cloud->baseUrl().toString() +
             QStringLiteral("/creator-api/v2/creators/me-detail?correlation_id=0b7d4c6e-2f4a-4c1e-9d3b-5a6f7e8d9c0b")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + idToken.toUtf8());
    return send(network.post(request, QByteArray()));
  }

  // The tokens the cloud's sign-in service issued so far.
  std::vector<std::string> issuedTokens() const {
    std::vector<std::string> tokens;
    for (const auto& t : cloud->issuedTokens()) tokens.push_back(t["token"].get<std::string>());
    return tokens;
  }

  // Files under `root` holding any of `secrets` as plain bytes.
  static std::vector<std::string> filesHolding(const QString& root, const std::vector<std::string>& secrets) {
    std::vector<std::string> found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QByteArray bytes = file.readAll();
      for (const auto& s : secrets) {
        if (bytes.contains(QByteArray::fromStdString(s))) found.push_back(path.toStdString());
      }
    }
    return found;
  }

  std::unique_ptr<fake_cloud::FakeCloud> cloud;
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  QNetworkAccessManager network;
  bool started = false;

 private:
  static int send(QNetworkReply* reply) {
    fakes::processEventsUntil([reply] { return reply->isFinished(); });
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
  }
};

// What a user stream delivered so far, in order.
class UserRecorder {
 public:
  explicit UserRecorder(IdentityService& service)
      : handle_(service.listenUsers([this](const IdentityUserPtr& user) { users.push_back(user); })) {}

  // Waits (on the loop) until at least `count` users were delivered.
  bool waitFor(size_t count) {
    return fakes::processEventsUntil([&] { return users.size() >= count; });
  }

  std::vector<IdentityUserPtr> users;

 private:
  std::shared_ptr<void> handle_;
};

}  // namespace vorlane::test
