#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/fake_crash_reporter.h"
#include "tools/fake_cloud/fake_cloud.h"

namespace vorlane::fake_cloud::testing {

using Json = nlohmann::ordered_json;
using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Reply {
  int status = 0;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray body;
  Headers headers;

  Json json() const { return Json::parse(body.toStdString(), nullptr, false); }
  QByteArray header(const QByteArray& name) const;
};

using Keys = std::vector<std::string>;
// The member names of a JSON object, in order.
Keys keysOf(const Json& object);

// Spins the event loop until `done` holds or a generous safety limit passes.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = fakes::kPatienceMs) {
  return fakes::processEventsUntil(done, limitMs);
}

// A client of the fake cloud over real HTTP on 127.0.0.1.
class CloudClient {
 public:
  explicit CloudClient(QUrl base) : base_(std::move(base)) {}

  QUrl url(const QString& pathAndQuery) const;
  Reply get(const QString& pathAndQuery, const Headers& headers = {});
  Reply post(const QString& pathAndQuery, const QByteArray& body, const Headers& headers = {});
  Reply postJson(const QString& pathAndQuery, const Json& body, const Headers& headers = {});
  Reply send(QNetworkReply* reply);
  QNetworkAccessManager& network() { return network_; }

  // GraphQL and REST as the application sends them.
  Reply graphql(const QByteArray& idToken, const std::string& query, const std::string& operationName,
                const Json& variables = Json::object());
  Reply rest(const QByteArray& idToken, const QString& path, const Json& body = Json());

  // Sign-in service calls; each returns the answer's JSON.
  Json signUpAnonymously();
  Json signInWithCustomToken(const std::string& customToken);
  // The whole QR sign-in road: anonymous user, login token, approval, custom token, sign-in;
  // `account` names who approves ("bo"; empty: the seeded account).
  Json signInAccount(FakeCloud& cloud, const QString& account = {});

 private:
  QUrl base_;
  QNetworkAccessManager network_;
};

// One server-sent-event block as a client of the stream sees it.
struct SseBlock {
  std::string event;
  std::string data;
};

// Holds an event stream open and splits what arrives into blocks (a blank line ends one).
class SseListener {
 public:
  SseListener(CloudClient& client, const Json& subscriptions, const Headers& extraHeaders = {});
  ~SseListener();

  int status() const;
  bool finished() const { return finished_; }
  const std::vector<SseBlock>& blocks() const { return blocks_; }
  bool waitForBlocks(size_t count);
  QNetworkReply* reply() { return reply_; }

 private:
  void onData();

  QPointer<QNetworkReply> reply_;
  QByteArray pending_;
  SseBlock current_;
  std::vector<SseBlock> blocks_;
  bool finished_ = false;
};

std::string subscriptionsQuery(const Json& subscriptions);

// The documents as the application sends them, with __typename added to every selection.
extern const char* const kCreateLoginToken;
extern const char* const kGenerateAuthToken;
extern const char* const kGetRemoteConfigLatest;
extern const char* const kCreateUploadSlot;

// A started fake cloud without automatic heartbeats and a client for it.
class FakeCloudTest : public ::testing::Test {
 protected:
  void SetUp() override;

  std::unique_ptr<FakeCloud> cloud;
  std::unique_ptr<CloudClient> client;
};

}  // namespace vorlane::fake_cloud::testing
