#pragma once

// The fake cloud on 127.0.0.1 and what a test needs to talk GraphQL to it: ID tokens it issued,
// a client over a real box file in a temporary folder, and a way to read a stream to its next
// answer with data.

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/api/graphql/graphql_client.h"
#include "app/storage/storage_repository.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/run_task.h"
#include "tools/fake_cloud/fake_cloud.h"

namespace vorlane::fakes {

// The cache's view of a storage repository's box.
class RepositoryCacheStore final : public api::CacheStore {
 public:
  explicit RepositoryCacheStore(std::shared_ptr<StorageRepository> storage) : storage_(std::move(storage)) {}
  const gql::Json* get(const std::string& key) const override { return storage_->findGraphqlRecord(key); }
  void put(const std::string& key, gql::Json value) override { storage_->putGraphqlRecord(key, std::move(value)); }
  std::vector<std::string> keys() const override { return storage_->graphqlKeys(); }
  void clear() override { runTask(storage_->clearAllBoxes()); }

 private:
  std::shared_ptr<StorageRepository> storage_;
};

inline QCoro::Task<std::optional<QString>> givenToken(std::optional<QString> token) {
  co_return std::optional<QString>(token);
}

// A link that gives a fixed token, for clients built without the state container.
inline api::TokenSource fixedToken(std::optional<QString> token) {
  return [token](bool) { return givenToken(token); };
}

class GraphqlSession {
 public:
  GraphqlSession() {
    QString error;
    started = cloud.start(&error);
    EXPECT_TRUE(started) << error.toStdString();
  }

  QUrl endpoint() const { return QUrl(cloud.baseUrl().toString() + QStringLiteral("/graphql")); }

  // A POST of JSON to the fake, its answer's JSON.
  nlohmann::ordered_json post(const QString& path, const nlohmann::ordered_json& body, const QString& idToken = {}) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(cloud.baseUrl().toString() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!idToken.isEmpty()) request.setRawHeader("Authorization", idToken.toUtf8());
    std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray::fromStdString(body.dump())));
    processEventsUntil([&] { return reply->isFinished(); });
    return nlohmann::ordered_json::parse(reply->readAll().toStdString(), nullptr, false);
  }

  // A new anonymous user's ID token, as the fake's sign-in service issues it.
  QString anonymousIdToken() {
    const auto json = post(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=fake-api-key"),
                           {{"returnSecureToken", true}});
    EXPECT_TRUE(json.is_object() && json.contains("idToken")) << json.dump();
    return json.is_object() && json.contains("idToken") ? QString::fromStdString(json["idToken"].get<std::string>())
                                                        : QString();
  }

  // The ID token of the seeded account, signed in by the QR road (login token, approval, custom token).
  QString accountIdToken() {
    const QString anonymous = anonymousIdToken();
    const auto created = post(
        QStringLiteral("/graphql"),
        {{"query", "mutation CreateLoginToken { createLoginToken { uid } }"}, {"operationName", "CreateLoginToken"}},
        anonymous);
    const std::string uid = created["data"]["createLoginToken"]["uid"].get<std::string>();
    EXPECT_TRUE(cloud.approveLoginToken(QString::fromStdString(uid)));
    const auto generated = post(QStringLiteral("/graphql"),
                                {{"query",
                                  "mutation GenerateAuthToken($generate_in: AuthTokenGenerateInput!) "
                                  "{ generateAuthToken(generate_in: $generate_in) { custom_firebase_token } }"},
                                 {"operationName", "GenerateAuthToken"},
                                 {"variables", {{"generate_in", {{"uid", uid}}}}}},
                                anonymous);
    const auto signedIn =
        post(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=fake-api-key"),
             {{"token", generated["data"]["generateAuthToken"]["custom_firebase_token"]}, {"returnSecureToken", true}});
    return QString::fromStdString(signedIn.value("idToken", std::string()));
  }

  std::shared_ptr<BoxStorageRepository> openBox() { return std::make_shared<BoxStorageRepository>(boxFolder.path()); }

  // A client over the box in boxFolder, sending the given token.
  api::GraphqlClientPtr client(std::shared_ptr<StorageRepository> box, std::optional<QString> token) {
    auto cache = std::make_shared<api::NormalizedCache>(std::make_shared<RepositoryCacheStore>(std::move(box)));
    auto link =
        std::make_shared<api::AuthLink>(fixedToken(std::move(token)), std::make_shared<api::HttpLink>(endpoint()));
    return std::make_shared<api::GraphqlClient>(std::move(link), std::move(cache));
  }

  std::shared_ptr<FakeCrashReporter> crashes = FakeCrashReporter::install();
  fake_cloud::FakeCloud cloud;
  bool started = false;
  QTemporaryDir boxFolder;
};

// The stream's next response whose data source is not none (the placeholder); absent when the
// stream ends first.
inline std::optional<api::GraphqlResponse> nextAnswer(const api::ResponseStreamPtr& stream) {
  auto task = [](api::ResponseStreamPtr s) -> QCoro::Task<std::optional<api::GraphqlResponse>> {
    while (true) {
      std::optional<api::GraphqlResponse> r = co_await s->next();
      if (!r || r->dataSource != DataSource::None_) co_return r;
    }
  };
  return runTask(task(stream));
}

}  // namespace vorlane::fakes
