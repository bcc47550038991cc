/*
 * Runs the account's event stream from sign-in to disposal. build() or onMe() takes the account,
 * openSoon() queues an open, openStream() fetches the ID token, and subscribe() connects with
 * filters made from the account, run id and workspace. Events come back through onEvent() and
 * dispatch() to the holder of the record; failures go through onFailure() to the reconnect rules,
 * whose hook calls retry(). Delayed steps check disposed_ or a work guard first, because the
 * holder can be replaced while they wait.
 */
#include "app/state/sse/sse_state_controller.h"

#include <QCoreApplication>

#include <stdexcept>
#include <utility>

#include "app/data_models/creators/workspace.h"
#include "app/data_models/credits/render_token_balance_update.h"
#include "app/data_models/sse/sse_event.h"
#include "app/state/common/sse_resync.h"
#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/credits/flow_optimistic_balance_controller.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/platform/sse_client_provider.h"
#include "app/state/processing_takes/processing_jobs_controller.h"
#include "app/state/renders/render_state_controller.h"
#include "app/state/rest/correlation_id_provider.h"
#include "app/state/takes/take_state_controller.h"
#include "app/state/workspace/workspace_selector.h"
#include "app/state/workspace/workspace_state_controller.h"
#include "app/utils/async.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace sse_holder {
namespace {

Logger& log() { return Logger::get("sse_controller"); }

constexpr const char* kStreamPath = "/_rig/v1/connection/sse";

// Takes the guard, user and callbacks by value, since the coroutine frame outlives the queued call
// that launches it. A failed token fetch becomes text and goes to `fail`, so it counts as a
// connection attempt like a stream error.
QCoro::Task<> openStream(SSEStateController* self, state::WorkGuard guard, IdentityUserPtr user, bool renewToken,
                         std::function<void(SSEStateController*, const QString&)> subscribe,
                         std::function<void(SSEStateController*, const std::string&)> fail) {
  QString token;
  std::string failure;
  try {
    token = co_await user->idToken(renewToken);
  } catch (const std::exception& e) {
    failure = std::string("could not get an ID token: ") + e.what();
  } catch (...) {
    failure = "could not get an ID token";
  }
  // Must come before any use of `self`: during the wait the holder may have been discarded or a
  // newer open begun.
  if (guard.stale()) co_return;
  if (!failure.empty()) {
    fail(self, failure);
  } else {
    subscribe(self, token);
  }
}

}  // namespace
}  // namespace sse_holder

// Reaches the private steps from the free coroutine above.
struct SseStateControllerAccess {
  static void subscribe(SSEStateController* self, const QString& token) { self->subscribe(token); }
  static void fail(SSEStateController* self, const std::string& text) { self->onFailure(text); }
};

SSEStateController::~SSEStateController() { dispose(); }

// Filters in one oneOf list are alternatives. With workspace 7 selected, "render-full-update" gets
// three: the run id, the owner id and workspace_id 7. With none selected it gets the first two,
// and "render-delta-update" only the owner id.
std::vector<RigSubscription> SSEStateController::subscriptionsFor(const std::string& runId,
                                                                  const std::string& creatorUid, std::int64_t creatorId,
                                                                  const std::string& idToken,
                                                                  std::optional<std::int64_t> workspaceId) {
  auto filter = [](const char* key, Json value) {
    Json f = Json::object();
    f[key] = std::move(value);
    return f;
  };
  const Json byRun = filter("correlation_id", runId);
  const Json byOwner = filter("owner_id", creatorId);
  // The balance row stands apart from the table: its correlation_id is the creator's uid instead
  // of the run id, and it carries the ID token in the same filter.
  Json balance = Json::object();
  balance["correlation_id"] = creatorUid;
  balance["authorization"] = idToken;
  struct Row {
    const char* eventType;
    bool byRun;
    bool inWorkspace;
  };
  static constexpr Row kRows[] = {{"jobs-full-update", true, false},
                                  {"composable-delta-update", false, true},
                                  {"composable-full-update", true, true},
                                  {"composable-version-delta-update", false, true},
                                  {"composable-version-full-update", true, true},
                                  {"render-full-update", true, true},
                                  {"render-delta-update", false, true},
                                  {"take-full-update", true, true},
                                  {"take-delta-update", false, true},
                                  {"creator-delta-update", false, false},
                                  {"workspace-full-update", true, true},
                                  {"workspace-delta-update", false, true}};
  std::vector<RigSubscription> out{RigSubscription{"render-token-balance-update", {balance}}};
  for (const Row& row : kRows) {
    RigSubscription s{row.eventType, {}};
    if (row.byRun) s.oneOf.push_back(byRun);
    s.oneOf.push_back(byOwner);
    if (row.inWorkspace && workspaceId) s.oneOf.push_back(filter("workspace_id", *workspaceId));
    out.push_back(std::move(s));
  }
  return out;
}

QUrl SSEStateController::streamUrl(const QUrl& base, const std::vector<RigSubscription>& subscriptions) {
  return SseStream::url(base, sse_holder::kStreamPath, subscriptions);
}

SSEState SSEStateController::build() {
  // Registered first, so the cleanup is in place before the listener and the timers exist.
  ref().onDispose([this] { dispose(); });
  // Watched, so selecting another workspace rebuilds the holder with new filters; the clock, delay
  // and jitter below are only read and cause no rebuild.
  const std::optional<WorkspaceBase>& selected = ref().watch(workspaceSelectorProvider);
  if (selected) workspaceId_ = selected->id;
  state::Container& c = ref().container();
  reconnect_ = std::make_unique<SseReconnect>(
      ref().read(clockProvider), ref().read(delayProvider), ref().read(sseJitterProvider),
      SseReconnect::Hooks{[this] { onFailure("no heartbeat within 30 s of subscribing"); },
                          [this] {
                            // Silence on an open stream replaces the whole holder instead of
                            // calling retry(), so the next build starts with a new SseReconnect.
                            // Disposing first stops the old stream from delivering until then.
                            sse_holder::log().warning("heart beat missing");
                            dispose();
                            ref().invalidateSelf();
                          },
                          [this] { retry(); }});
  // Listened to and not watched: updates to the account reach onMe() without rebuilding the
  // holder, so a creator delta does not close the stream that brought it.
  persistedListenerSub_ = c.listen(meProvider, [this](const MeState&, const MeState& next) { onMe(next); });
  const me_state::Authenticated* me = ref().read(meProvider).authenticatedOrNull();
  // Signed out, the holder stays idle; the listener above starts the stream when an account
  // arrives.
  if (!me) return SSEState::uninitialized();
  creatorUid_ = me->backendData.uid;
  creatorId_ = me->backendData.id;
  firebaseUser_ = me->firebaseUser;
  sse_holder::log().info("starting sse subscription");
  // Opened on the next turn: the build publishes connecting first.
  openSoon();
  return SSEState::connecting();
}

void SSEStateController::onMe(const MeState& me) {
  if (!live()) return;
  if (const auto* a = me.authenticatedOrNull()) {
    // Only an idle holder starts here. Further account updates while connecting, connected or in
    // error leave the stream, and the stored creator fields, as they are.
    if (!state().is<sse_state::Uninitialized>()) return;
    creatorUid_ = a->backendData.uid;
    creatorId_ = a->backendData.id;
    firebaseUser_ = a->firebaseUser;
    start();
  } else if (me.isLoggedOut() && !state().is<sse_state::Uninitialized>()) {
    // Closed now: nothing of this account is handed over while the replacement is built.
    dispose();
    ref().invalidateSelf();
  }
}

bool SSEStateController::live() const { return !disposed_ && mounted(); }

// Shared by a late sign-in and by retry(). Without a user it does nothing, so no connecting state
// is published that nothing would follow.
void SSEStateController::start() {
  if (disposed_ || !firebaseUser_) return;
  sse_holder::log().info("starting sse subscription");
  setState(SSEState::connecting());
  openSoon();
}

// Begins a new turn, which makes the guards of earlier opens stale: of two opens queued in quick
// succession, only the later goes on to subscribe. The user is captured now, so the token belongs
// to the account this open was meant for.
void SSEStateController::openSoon() {
  const state::WorkGuard guard = beginTurn(opens_);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this, guard, user = firebaseUser_] {
        if (guard.stale() || disposed_) return;
        // Taking the flag resets it, so one refusal leads to one renewal. tokenRenewed_ then
        // remembers that renewal until the gateway confirms a connection.
        const bool renew = std::exchange(renewToken_, false);
        if (renew) {
          sse_holder::log().info("the gateway refused the ID token: renewing it");
          tokenRenewed_ = true;
        }
        launch(sse_holder::openStream(this, guard, user, renew, &SseStateControllerAccess::subscribe,
                                      &SseStateControllerAccess::fail),
               "sse open");
      },
      Qt::QueuedConnection);
}

void SSEStateController::subscribe(const QString& idToken) {
  if (disposed_) return;
  std::unique_ptr<SseClient> client = ref().read(sseClientFactoryProvider)();
  // The correlation id is renewed before it is read, because the filters below and the requests
  // that share this id must name the same run.
  ref().notifier(sseCorrelationIdProvider).renewFor(firebaseUser_);
  const std::string runId = ref().read(sseCorrelationIdProvider).toStdString();
  const QUrl base = ref().read(serviceConfigProvider).sseUrl;
  const QUrl url =
      streamUrl(base, subscriptionsFor(runId, creatorUid_, creatorId_, idToken.toStdString(), workspaceId_));
  // Held weakly, so the stream does not keep the holder alive. The check below tests it before
  // disposed_, which is a member and must not be read once the holder is gone.
  std::weak_ptr<void> alive = aliveToken();
  stream_.open(std::move(client), base, url,
               {[this, alive] { return !alive.expired() && !disposed_; }, [this] { reconnect_->heartbeat(); },
                [this](const SSEEvent& event) { onEvent(event); },
                [this](const SseError& error) {
                  // A token that looks fresh here may not be to the gateway (a clock off, a
                  // revoked token).
                  if (error.status == 401 && !tokenRenewed_) renewToken_ = true;
                  onFailure(error.message);
                }});
  // Starts the wait for the first heartbeat, so it comes after the stream is opened.
  reconnect_->subscribed();
}

void SSEStateController::onEvent(const SSEEvent& event) {
  if (event.is<sse_event::RigConnectionCreate>()) {
    // A confirmed connection proves the token was accepted, so a later 401 may ask for a renewal
    // again.
    tokenRenewed_ = false;
    setState(SSEState::connected());
    // The first connection of a sign-in only records it; a later one with the same user object
    // refetches the registered records, as events may have been lost between the two.
    ref().read(sseResyncRegistryProvider)->connected(firebaseUser_, ref().container());
    return;
  }
  dispatch(event);
}

// The selected workspace counts even before the account's membership list is available; without
// account data any other id is refused.
bool SSEStateController::ownWorkspace(std::int64_t workspaceId) {
  if (workspaceId_ && *workspaceId_ == workspaceId) return true;
  const CreatorFull* me = ref().container().read(meProvider).backendDataOrNull();
  if (!me) return false;
  for (const WorkspaceBase& w : me->memberWorkspaces) {
    if (w.id == workspaceId) return true;
  }
  return false;
}

// Finds the holder by the record id in the event and passes the payload on: full updates carry the
// record, deltas the change to it. Event kinds without a branch are ignored.
void SSEStateController::dispatch(const SSEEvent& event) {
  state::Container& c = ref().container();
  if (const auto* e = event.as<sse_event::RenderTokenBalanceUpdate>()) {
    launch(c.notifier(flowOptimisticBalanceProvider).updateFromSSE(e->data), "sse balance update");
  } else if (const auto* e = event.as<sse_event::CreatorDeltaUpdate>()) {
    if (e->data.ownerId != creatorId_) {
      sse_holder::log().warning("dropped a creator-delta-update of another account: " +
                                std::to_string(e->data.ownerId));
      return;
    }
    c.notifier(meProvider).deltaUpdate(e->data.ownerId, e->data.resultDiff);
  } else if (const auto* e = event.as<sse_event::ComposableFullUpdate>()) {
    const Composable& composable = e->data.composable;
    // One's own composable passes, as does another member's in a shared workspace. Example: for
    // creator 5, a composable of owner 8 passes in workspace 3 if 3 is selected or in the
    // membership list; with no workspace it is dropped.
    if (composable.owner.id != creatorId_ && !(composable.workspaceId && ownWorkspace(*composable.workspaceId))) {
      sse_holder::log().warning("dropped a composable-full-update of another account's composable: " +
                                std::to_string(composable.id));
      return;
    }
    c.notifier(composableStateControllerProvider(composable.id)).fullUpdate(composable);
  } else if (const auto* e = event.as<sse_event::ComposableDeltaUpdate>()) {
    c.notifier(composableStateControllerProvider(e->data.composableId)).deltaUpdate(e->data);
  } else if (const auto* e = event.as<sse_event::ComposableVersionFullUpdate>()) {
    c.notifier(composableVersionStateControllerProvider(e->data.composableVersion.id))
        .fullUpdate(e->data.composableVersion);
  } else if (const auto* e = event.as<sse_event::ComposableVersionDeltaUpdate>()) {
    c.notifier(composableVersionStateControllerProvider(e->data.composableVersionId)).deltaUpdate(e->data.resultDiff);
  } else if (const auto* e = event.as<sse_event::TakeFullUpdate>()) {
    c.notifier(takeStateControllerProvider(e->data.take.id)).fullUpdate(e->data.take);
  } else if (const auto* e = event.as<sse_event::TakeDeltaUpdate>()) {
    c.notifier(takeStateControllerProvider(e->data.takeId)).deltaUpdate(e->data);
  } else if (const auto* e = event.as<sse_event::RenderFullUpdate>()) {
    c.notifier(renderStateControllerProvider(e->data.render.id)).fullUpdate(e->data.render);
  } else if (const auto* e = event.as<sse_event::RenderDeltaUpdate>()) {
    c.notifier(renderStateControllerProvider(e->data.renderId)).deltaUpdate(e->data);
  } else if (const auto* e = event.as<sse_event::JobsFullUpdate>()) {
    c.notifier(processingTakeStateProvider).updateFromSSE(e->data);
  } else if (const auto* e = event.as<sse_event::WorkspaceFullUpdate>()) {
    // The nested record's id, not the payload's.
    const Workspace& workspace = e->data.workspace;
    // Any one match is enough: the payload's owner, the workspace's owner, or membership. A
    // workspace owned by someone else therefore still updates for its members.
    if (e->data.ownerId != creatorId_ && workspace.ownerId != creatorId_ && !ownWorkspace(workspace.id)) {
      sse_holder::log().warning("dropped a workspace-full-update outside the account's workspaces: ws-" +
                                std::to_string(workspace.id));
      return;
    }
    c.notifier(workspaceStateControllerProvider(workspace.id)).fullUpdate(workspace);
  } else if (const auto* e = event.as<sse_event::WorkspaceDeltaUpdate>()) {
    if (e->data.ownerId != creatorId_ && !ownWorkspace(e->data.workspaceId)) {
      sse_holder::log().warning("dropped a workspace-delta-update outside the account's workspaces: ws-" +
                                std::to_string(e->data.workspaceId));
      return;
    }
    c.notifier(workspaceStateControllerProvider(e->data.workspaceId)).deltaUpdate(e->data.resultDiff);
  }
  // The subscription echo and login-token updates are not this stream's business.
}

// Common end of token errors, stream errors and missing first heartbeats. The details go to the
// log only; the published state has the fixed message.
void SSEStateController::onFailure(const std::string& text) {
  if (disposed_) return;
  // Redacted before any logging, because the request URL carries the ID token and a transport
  // error can quote it.
  const std::string error = redactForLog(text);
  sse_holder::log().severe("failed to connect to SSE " + error);
  // Counts the attempt and tells whether it was the last. When it was not, the new attempt comes
  // through the retry hook set in build(), after the wait logged below.
  const SseReconnect::Failure failure = reconnect_->failed();
  if (failure.final) {
    sse_holder::log().info("Max attempts reached (" + std::to_string(kMaxAttempts) + "). error=" + error + ". ");
    setState(SSEState::error(true));
    return;
  }
  setState(SSEState::error(false));
  sse_holder::log().info("Attempt (" + std::to_string(failure.attempt) + "/" + std::to_string(kMaxAttempts) +
                         ") failed. Retrying in " + std::to_string(failure.wait.count()) + " ms. error=" + error +
                         ". ");
}

void SSEStateController::retry() {
  if (disposed_) return;
  sse_holder::log().info("retrying sse subscription");
  // Dropped and not closed, since the same stream object is opened again by the start() that
  // follows.
  stream_.drop();
  start();
}

// Reached from the dispose hook, sign-out, lost heartbeats and the destructor, so repeated calls
// must do nothing. The flag is set before anything is torn down, so callbacks that fire during the
// closing already see it. reconnect_ is null if build() never ran.
void SSEStateController::dispose() {
  if (disposed_) return;
  disposed_ = true;
  if (reconnect_) reconnect_->cancel();
  persistedListenerSub_.close();
  stream_.close();
  sse_holder::log().finer("disposing controller");
}

const state::NotifierProvider<SSEStateController> sseStateProvider("sseStateProvider");

}  // namespace vorlane
