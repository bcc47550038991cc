#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorlane::fake_cloud {

class EventGateway;

using Json = nlohmann::ordered_json;

// One request as the fake cloud received it (control calls are not kept).
struct RecordedRequest {
  QByteArray method;
  QString path;
  QByteArray rawQuery;
  QList<QPair<QByteArray, QByteArray>> headers;  // names in lower case
  QByteArray body;
  std::string operationName;  // a GraphQL request's "operationName", else empty

  QByteArray header(const QByteArray& lowerName) const;
};

struct FakeCloudOptions {
  quint16 port = 0;                 // 0: a free port
  QString dataDir;                  // seed files; empty: the ones in the source tree
  int heartbeatIntervalMs = 15000;  // 0: heartbeats only through sendHeartbeat()
  // >= 0: a login token is approved this long after a stream starts waiting for its verification.
  int approveLoginsAfterMs = -1;
  QString apiKey = QStringLiteral("fake-api-key");  // the sign-in service's "key" parameter
  // The renders of renders.json with real files behind their addresses (render_seed.h).
  bool seedRenders = false;
  // >= 0: a render created through the render service moves one stage on this often
  // (render_jobs.h); otherwise only through the control call "renders/advance".
  int renderStageIntervalMs = -1;
  // >= 0: a version the service builds moves one stage on this often (version_builds.h);
  // otherwise only through the control call "composable-versions/advance".
  int buildStageIntervalMs = -1;
  // Not empty: what the run changes is kept in this file (state_file.h) and the next start with
  // the same file goes on from it; a file that cannot be read as such stops the start.
  QString stateFile;
};

// A local stand-in for the cloud service on 127.0.0.1, one port for every host: GraphQL, REST,
// the event stream, the sign-in service, upload and download, the update feed and the add-on
// index. This object is also its control handle for tests; "/_control/v1/..." offers the same
// over HTTP, as POSTs of JSON:
//   events {type, data, match?}                 login-tokens/approve {uid | token, verified?, account?}
//   faults {path, count, status, body?}         faults {path, count, delay_ms}
//   faults {path, count, drop: true}            faults/clear
//   faults {path, count, hold: true}            faults/release {path?} -> {released}
//   faults {path, count, hold_answer | drop_answer: true}   (REST: handled, the answer held or dropped)
//   faults {path, statuses: [503, 0, ...]}      (0: answered as usual)
//   a fault's path "/graphql#<operationName>" takes only that GraphQL operation
//   scenes/seed {count, workspace_id?, ...}, scenes/seed/clear   (scene_feed_service.h)
//   GET requests: counts and bodies by path and by GraphQL operation
//   event-streams/cut, event-streams/malformed, event-streams/heartbeat
//   clock/advance {seconds}                     and GET state
//   checkout/complete {session?, paid?}         (the newest session, paid, by default)
//   auth/refresh-tokens/revoke {uid?}           auth/custom-token {uid?}, and GET auth/tokens
//   auth/id-tokens/revoke {uid?}                auth/sessions/revoke {uid?}
//   composables/push {composable_id | composable_version_id, correlation_id?}
//   event-streams/{next, end, reset, reset-held, raw, framing, heartbeat-interval}, records/update
//                                               (gateway_control.h)
//   composables/update {composable_id, changes, updated_at?, as?: delta | full | none}
//   GET state also lists the held composables and versions and the last body per path
//   composable-versions/update {composable_version_id, diff, push?}, composable-versions/sign-files
//                                               {composable_version_id, valid_seconds} (version_service.h)
//   assets/seed {count, ...}                    (asset_seed_service.h)
//   addons/index {version, id?} | {status} | {malformed} | {reset}   (addon_service.h)
//   jobs/status {uid, status, push?, snapshot?} (job_status_control.h)
//   renders/advance {render_id}                 (render_jobs.h)
//   composable-versions/advance {composable_version_id}   (version_builds.h)
// Request bodies are read by Content-Length only; chunked uploads are refused with 411.
class FakeCloud : public QObject {
  Q_OBJECT
 public:
  explicit FakeCloud(FakeCloudOptions options = {}, QObject* parent = nullptr);
  ~FakeCloud() override;

  // The seed files in the source tree, where an empty FakeCloudOptions::dataDir points.
  static QString defaultDataDir();

  // A start after a stop is the service coming back: the same state on the same port, its
  // storage addresses signed anew, so that those handed out before get 403.
  bool start(QString* error = nullptr);
  void stop();
  quint16 port() const;
  QUrl baseUrl() const;  // http://127.0.0.1:<port>

  // The application's service settings pointing here, by environment variable name.
  QMap<QString, QString> serviceEnvironment() const;

  // --- control ---
  // Sends an event on every event stream whose subscriptions match; `match` replaces the payload
  // as what the filters compare with. Returns the number of streams reached.
  int pushEvent(const std::string& type, const Json& data, const Json& match = Json());
  // The full update of a seeded composable or version (data/composables.json,
  // composable_versions.json) with this correlation id; the number of streams reached.
  int pushSeededComposable(qint64 id, const std::string& correlationId);
  int pushSeededComposableVersion(qint64 id, const std::string& correlationId);
  // Confirms (or, with false, rejects) a login token as the phone app does; by uid or token text.
  // `account` names who signs in with it ("ada", "bo" or a sign-in uid; empty: the seeded account).
  bool approveLoginToken(const QString& uidOrToken, bool verified = true, const QString& account = {});
  // The next `count` requests whose path starts with `pathPrefix` fail, wait or are dropped;
  // "/graphql#<operation>" takes only the GraphQL requests of that operation name.
  void failNext(const QString& pathPrefix, int count, int status, const QByteArray& body = {});
  void delayNext(const QString& pathPrefix, int count, int delayMs);
  void dropNext(const QString& pathPrefix, int count);
  // The next `count` requests under `pathPrefix` get no answer until releaseHeld: a test keeps them
  // in flight until its own condition holds, however slow the machine.
  void holdNext(const QString& pathPrefix, int count);
  // The next `count` REST requests under `pathPrefix` are handled as usual, so that the service
  // holds what they asked for (and the state file, when there is one, says so), but their answers
  // wait for releaseHeld; with `drop` the connection is closed without one.
  void holdAnswersNext(const QString& pathPrefix, int count, bool drop = false);
  // Answers the held requests under `pathPrefix` (every one when empty) in arrival order; how many.
  int releaseHeld(const QString& pathPrefix = {});
  int heldCount() const;  // requests waiting for releaseHeld
  // The next requests under `pathPrefix` are answered with these statuses in turn (the service's
  // error record as body); 0 lets one through to its usual answer.
  void scriptStatuses(const QString& pathPrefix, const std::vector<int>& statuses);
  // The next `count` answers under the prefix announce their whole length but stop halfway.
  void cutNext(const QString& pathPrefix, int count);
  // Uploads into slots larger than this are refused at their head, as a storage service refuses
  // a file over its size limit: 413, and the connection closed while the client still sends.
  void limitUploads(qint64 maxBytes);
  void clearFaults();
  void cutEventStreams();
  void sendMalformedEvent();
  void sendHeartbeat();
  // The gateway itself: how the next streams behave, resets, raw bytes, framing, heartbeats.
  EventGateway& eventGateway();
  // Changes a stored account ("creator") or workspace and pushes its delta (gateway_control.h).
  Json updateRecord(const std::string& kind, qint64 id, const Json& changes);
  // The seeded account's jobs in flight, as GetProcessingJobs answers them (data/jobs.json), and
  // a "jobs-full-update" of them pushed to its streams (the seeded wallet unless one is given).
  Json processingJobs() const;
  void setProcessingJobs(const Json& jobs);
  int pushJobsSnapshot(const std::string& timestamp, const std::optional<Json>& wallet = std::nullopt);
  // Puts a file on the download host, as an upload would.
  void storeFile(const QString& key, const QByteArray& bytes, const QString& fileName = {});
  // Moves the service's clock, e.g. past the lifetime of ID tokens or signed URLs.
  void advanceClock(qint64 seconds);
  // Refresh tokens of the user `uid` (of everyone when empty) stop working; returns how many.
  int revokeRefreshTokens(const QString& uid = {});
  // A custom token for `uid`, the seeded account when empty, as the backend hands out.
  QString customToken(const QString& uid = {}) const;

  // Serves from `thread` from now on (a benchmark keeps the cloud's work off its own loop). Call it
  // from the thread the cloud serves from now, and make no other call meanwhile.
  void serveFrom(QThread* thread);

  // A control call made in process, as "/_control/v1/<action>" over HTTP; the answer's body.
  Json control(const QString& action, const Json& body = Json::object(), const QByteArray& method = "POST");

  // --- inspection ---
  int eventStreamCount() const;
  int subscriberCount(const std::string& eventType) const;
  int requestCount(const QString& pathPrefix) const;
  // The requests received under `pathPrefix`, oldest first.
  QList<RecordedRequest> requests(const QString& pathPrefix = {}) const;
  // The requests of a GraphQL operation, oldest first.
  QList<RecordedRequest> graphqlRequests(const std::string& operationName) const;
  // Bodies of the checkout sessions created, by session id.
  std::map<std::string, Json> checkoutSessions() const;
  // Ends a checkout session (the newest when empty) as its payment page would: paid, the wallet
  // gains its credits and a "render-token-balance-update" goes out. False for no open session.
  bool completeCheckout(const QString& sessionId = {}, bool paid = true);
  std::optional<QByteArray> storedFile(const QString& key) const;
  // Storage key of the file uploaded through an upload slot, once it has been posted.
  std::optional<QString> uploadedKey(const QString& slotUid) const;
  QString signedDownloadUrl(const QString& key, qint64 validSeconds = 3600) const;
  // `key` signed by a policy for its whole folder (a key prefix ending in "/"); the render
  // videos' HLS folder (render_media.h) is read this way, with the query's values as cookies.
  QString signedFolderUrl(const QString& folder, const QString& key, qint64 validSeconds = 3600) const;
  // A seeded render's record as the service holds it, with its signed addresses; null when unknown.
  Json seededRender(qint64 id) const;
  // Seeds the renders of renders.json after start, as FakeCloudOptions::seedRenders does at it.
  bool seedRenderRecords(QString* error = nullptr);
  // Adds a render record (or replaces the one of its id), served as given.
  void putRender(const Json& render);
  // A seeded composable or version as the service sends it, its "storage:" files at signed
  // addresses; null when unknown.
  Json seededComposable(qint64 id) const;
  Json seededComposableVersion(qint64 id) const;
  // A seeded take (take_seed.h) as the service sends it, its files at signed addresses; null
  // when unknown.
  Json seededTake(qint64 id, qint64 validSeconds = 24 * 3600) const;
  Json loginToken(const QString& uidOrToken) const;  // null when unknown
  // Every ID, refresh and custom token the sign-in service issued, oldest first: {kind, token, uid}.
  Json issuedTokens() const;
  QString accountFirebaseUid() const;
  // Crash reports (events and envelopes) posted to the DSN of serviceEnvironment(), as sent.
  QList<QByteArray> crashEnvelopes() const;

 signals:
  void requestReceived(const QString& method, const QString& path);
  void eventStreamOpened();
  void eventStreamClosed();
  void loginTokenCreated(const QString& uid);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace vorlane::fake_cloud
