/*
 * Lets tests drive the fake cloud over HTTP with calls that look synchronous. The get, post,
 * GraphQL, REST and sign-in helpers all end in send, which runs the event loop until the reply
 * finishes and copies the answer into a plain Reply. SseListener skips send because its stream
 * stays open: Qt signals feed onData, which cuts the bytes into blocks while waitForBlocks runs
 * the loop. Both rely on events being processed on the calling thread. The fixture must start the
 * cloud before it builds a client from the base URL.
 */
#include "tests/tools/fake_cloud/cloud_client.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace vorlane::fake_cloud::testing {

const char* const kCreateLoginToken =
    "mutation CreateLoginToken {\n  __typename\n  createLoginToken {\n    __typename\n    ...LoginToken\n  }\n}\n"
    "fragment LoginToken on LoginToken {\n  __typename\n  uid\n  verified\n  token\n  created_at\n  updated_at\n}";
const char* const kGenerateAuthToken =
    "mutation GenerateAuthToken($generate_in: AuthTokenGenerateInput!) {\n  __typename\n"
    "  generateAuthToken(generate_in: $generate_in) {\n    __typename\n    custom_firebase_token\n  }\n}";
const char* const kGetRemoteConfigLatest =
    "query GetRemoteConfigLatest {\n  __typename\n  getRemoteConfigLatest {\n    __typename\n    ...RemoteConfig\n  "
    "}\n}\n"
    "fragment RemoteConfig on RemoteConfig {\n  __typename\n  version\n  created_at\n  data\n}";
// The status is a union, so the answer carries either message or size_bytes depending on whether
// the slot has been consumed; __typename tells which.
const char* const kCreateUploadSlot =
    "mutation CreateUploadSlot($upload_slot_in: UploadSlotIn!) {\n  __typename\n"
    "  createUploadSlot(upload_slot_in: $upload_slot_in) {\n    __typename\n    ...UploadSlot\n  }\n}\n"
    "fragment UploadSlot on UploadSlot {\n  __typename\n  uid\n  file_class\n  checksum\n"
    "  status {\n    __typename\n    ... on UnconsumedUploadSlotStatus {\n      message\n    }\n"
    "    ... on ConsumedUploadSlotStatus {\n      size_bytes\n    }\n  }\n"
    "  upload_expires_at\n  upload_params {\n    __typename\n    url\n    fields\n  }\n}";

// Names match without regard to case, as HTTP requires. With repeated headers the first one wins,
// and a missing header gives an empty array.
QByteArray Reply::header(const QByteArray& name) const {
  for (const auto& [n, v] : headers) {
    if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
  }
  return {};
}

// Json is ordered_json, so the keys come out in document order and a comparison with a Keys list
// checks order as well as presence.
Keys keysOf(const Json& object) {
  Keys keys;
  for (const auto& [k, v] : object.items()) keys.push_back(k);
  return keys;
}

QUrl CloudClient::url(const QString& pathAndQuery) const {
  // The path is appended as text, so it must start with a slash and already be percent-encoded.
  // StrictMode makes a malformed address an invalid URL instead of quietly repairing it.
  return QUrl(base_.toString() + pathAndQuery, QUrl::StrictMode);
}

// Takes over the reply: everything needed is copied out before deleteLater, so callers must not
// use the pointer afterwards. A timeout records a test failure but still returns, with status 0 if
// no response headers had arrived.
Reply CloudClient::send(QNetworkReply* reply) {
  // A reply may have finished before it is handed here.
  EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); })) << "no answer from the fake cloud";
  Reply out;
  out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  out.error = reply->error();
  out.body = reply->readAll();
  for (const auto& pair : reply->rawHeaderPairs()) out.headers.append(pair);
  reply->deleteLater();
  return out;
}

Reply CloudClient::get(const QString& pathAndQuery, const Headers& headers) {
  QNetworkRequest request(url(pathAndQuery));
  for (const auto& [n, v] : headers) request.setRawHeader(n, v);
  return send(network_.get(request));
}

Reply CloudClient::post(const QString& pathAndQuery, const QByteArray& body, const Headers& headers) {
  QNetworkRequest request(url(pathAndQuery));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  // Set after the default content type, so a caller can replace it by passing its own
  // Content-Type.
  for (const auto& [n, v] : headers) request.setRawHeader(n, v);
  return send(network_.post(request, body));
}

Reply CloudClient::postJson(const QString& pathAndQuery, const Json& body, const Headers& headers) {
  return post(pathAndQuery, QByteArray::fromStdString(body.dump()), headers);
}

Reply CloudClient::graphql(const QByteArray& idToken, const std::string& query, const std::string& operationName,
                           const Json& variables) {
  Headers headers;
  // GraphQL carries the bare token, while rest puts "Bearer " before it. An empty token leaves the
  // header out, which makes the call unauthenticated.
  if (!idToken.isEmpty()) headers.append({"Authorization", idToken});
  return postJson(QStringLiteral("/graphql"),
                  Json{{"query", query}, {"operationName", operationName}, {"variables", variables}}, headers);
}

Reply CloudClient::rest(const QByteArray& idToken, const QString& path, const Json& body) {
  Headers headers;
  if (!idToken.isEmpty()) headers.append({"Authorization", "Bearer " + idToken});
  // The path must not bring its own query, since this one starts with a question mark. Tests
  // subscribe to this fixed id to hear the updates their own REST calls cause.
  const QString query = QStringLiteral("?correlation_id=0b7d4c6e-2f4a-4c1e-9d3b-5a6f7e8d9c0b");
  // A null Json posts no bytes at all, whereas an empty object posts "{}".
  return post(path + query, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()), headers);
}

Json CloudClient::signUpAnonymously() {
  const Reply reply = postJson(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=fake-api-key"),
                               Json{{"returnSecureToken", true}});
  EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
  return reply.json();
}

Json CloudClient::signInWithCustomToken(const std::string& customToken) {
  const Reply reply =
      postJson(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=fake-api-key"),
               Json{{"token", customToken}, {"returnSecureToken", true}});
  EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
  return reply.json();
}

// The order matters: the anonymous user creates the login token, the cloud approves it by uid, and
// only then does the same user exchange that uid for a custom token. The last call turns the
// custom token into the account's sign-in answer.
Json CloudClient::signInAccount(FakeCloud& cloud, const QString& account) {
  const QByteArray anonymous = QByteArray::fromStdString(signUpAnonymously().value("idToken", std::string()));
  const Json created = graphql(anonymous, kCreateLoginToken, "CreateLoginToken").json();
  const std::string uid = created["data"]["createLoginToken"]["uid"].get<std::string>();
  EXPECT_TRUE(cloud.approveLoginToken(QString::fromStdString(uid), true, account));
  const Json generated =
      graphql(anonymous, kGenerateAuthToken, "GenerateAuthToken", Json{{"generate_in", {{"uid", uid}}}}).json();
  return signInWithCustomToken(generated["data"]["generateAuthToken"]["custom_firebase_token"].get<std::string>());
}

std::string subscriptionsQuery(const Json& subscriptions) {
  // The JSON travels inside a query value, so its quotes, braces and any ampersand must be
  // encoded, or the strict URL would be invalid or the value cut short.
  return QUrl::toPercentEncoding(QString::fromStdString(subscriptions.dump())).toStdString();
}

SseListener::SseListener(CloudClient& client, const Json& subscriptions, const Headers& extraHeaders) {
  QNetworkRequest request(client.url(QStringLiteral("/_rig/v1/connection/sse?subscriptions=") +
                                     QString::fromStdString(subscriptionsQuery(subscriptions))));
  request.setRawHeader("Accept", "text/event-stream");
  request.setRawHeader("Cache-Control", "no-cache");
  for (const auto& [n, v] : extraHeaders) request.setRawHeader(n, v);
  reply_ = client.network().get(request);
  // The lambdas capture this without a context object, so Qt does not drop them when the listener
  // dies; the destructor has to disconnect them.
  QObject::connect(reply_, &QNetworkReply::readyRead, [this] { onData(); });
  QObject::connect(reply_, &QNetworkReply::finished, [this] {
    // Reads the remaining bytes before finished_ is set, so a waiter that sees the end also sees
    // the last blocks.
    onData();
    finished_ = true;
  });
}

SseListener::~SseListener() {
  if (reply_) {
    // Must come before abort, which emits finished and would otherwise call back into a listener
    // that is being destroyed.
    reply_->disconnect();
    reply_->abort();
    reply_->deleteLater();
  }
}

int SseListener::status() const {
  return reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

bool SseListener::waitForBlocks(size_t count) {
  // The count is the total since the stream opened, not the number of new blocks. A stream that
  // ends early stops the wait at once, and the second check then returns false.
  return waitUntil([&] { return blocks_.size() >= count || finished_; }) && blocks_.size() >= count;
}

void SseListener::onData() {
  if (!reply_) return;
  // Network chunks need not end at line breaks. An unfinished line stays in pending_ until its
  // newline arrives, and current_ likewise carries a half-read block over to the next call.
  pending_ += reply_->readAll();
  qsizetype newline;
  while ((newline = pending_.indexOf('\n')) >= 0) {
    const std::string line = pending_.left(newline).toStdString();
    pending_.remove(0, newline + 1);
    // Each blank line closes a block, even one with neither event nor data. That is how a
    // heartbeat becomes a countable block with an empty event name.
    if (line.empty()) {
      blocks_.push_back(current_);
      current_ = {};
    } else if (line.rfind("event:", 0) == 0) {
      // One space after the colon is optional and dropped: "event: a" is cut at 7 and "event:a" at
      // 6, both giving "a".
      current_.event = line.substr(line.size() > 6 && line[6] == ' ' ? 7 : 6);
    } else if (line.rfind("data:", 0) == 0) {
      // Several data lines join into one text with a newline after each. The trailing newline does
      // no harm to JSON parsing.
      current_.data += line.substr(line.size() > 5 && line[5] == ' ' ? 6 : 5) + "\n";
    }
  }
}

void FakeCloudTest::SetUp() {
  FakeCloudOptions options;
  // Tests count blocks by position, so a timed heartbeat in between would shift their indexes.
  options.heartbeatIntervalMs = 0;
  cloud = std::make_unique<FakeCloud>(options);
  QString error;
  ASSERT_TRUE(cloud->start(&error)) << error.toStdString();
  client = std::make_unique<CloudClient>(cloud->baseUrl());
}

}  // namespace vorlane::fake_cloud::testing
