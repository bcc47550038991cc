/*
 * Drives one job card from its row in the panel to the snapshot it shows. Setting the column or
 * the key, or completing the component, calls start(), which looks up the row, follows the take's
 * or render's state holder and schedules a first load. From then on holder changes reach state_
 * through ofTake or ofRender, and a second listener watches for the end of the job and asks the
 * column to drop the card. Visibility reports lead to further loads through the same loadWith().
 * The render_ flag and recordId_ set in start() decide which holder those loads go to.
 */
#include "app/ui/flatland/job_card_model.h"

#include <chrono>

#include "app/state/platform/clock_providers.h"
#include "app/state/renders/render_state_controller.h"
#include "app/state/takes/take_state_controller.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/ui/flatland/job_card_texts.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace job_card {
namespace {

Logger& takeCardLog() { return Logger::get("job_take_card"); }
Logger& renderCardLog() { return Logger::get("job_render_card"); }

// jobOver() writes this wait into its log message as a literal "1 s", so the two have to change
// together.
constexpr auto kRemovalWait = std::chrono::seconds(1);

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace
}  // namespace job_card

// Read again at each visibility report that may start a wait; a value of zero or less makes the
// card act on the report at once.
const state::Provider<Duration> jobCardVisibilityIntervalProvider(
    "jobCardVisibilityIntervalProvider", [](state::Ref&) -> Duration { return std::chrono::milliseconds(500); },
    state::Lifetime::KeepAlive);

// Carries the feed entry's source and update time along, so that the load can be judged against
// what the feed already delivered.
LoadBehaviour jobCardWebsocketLoad(DataSource feedDataSource, Instant peekUpdatedAt) {
  LoadBehaviourWebsockets b;
  b.alwaysRefresh = false;
  b.feedDataSource = feedDataSource;
  b.peekUpdatedAt = peekUpdatedAt;
  b.skipCacheSet = false;
  b.minUpdatedAtDifference = std::chrono::seconds(5);
  return LoadBehaviour::websockets(b);
}

// Uses the same five-second difference as the websocket load, and adds a minimum time since the
// last load and a maximum cache age, since scrolling can ask for this load again and again.
LoadBehaviour jobCardEagerLoad(DataSource feedDataSource, Instant peekUpdatedAt) {
  LoadBehaviourNetworkFirstWebsocketEager b;
  b.feedDataSource = feedDataSource;
  b.peekUpdatedAt = peekUpdatedAt;
  b.skipCacheSet = false;
  b.minUpdatedAtDifference = std::chrono::seconds(5);
  b.minTimeSinceLoad = std::chrono::seconds(30);
  b.maxCacheAge = std::chrono::seconds(120);
  return LoadBehaviour::networkFirstWebsocketEager(b);
}

JobCardModel::JobCardModel(QObject* parent) : JobCardKinds(parent) {}

JobCardModel::~JobCardModel() = default;

void JobCardModel::setColumn(ProcessingJobsColumnModel* column) {
  if (column_ == column) return;
  column_ = column;
  emit columnChanged();
  // QML does not promise an order for setting properties, so each setter and componentComplete()
  // tries to start; the attempts made before everything is there return early.
  start();
}

void JobCardModel::setCardKey(const QString& key) {
  if (cardKey_ == key) return;
  cardKey_ = key;
  emit columnChanged();
  start();
}

void JobCardModel::componentComplete() {
  complete_ = true;
  start();
}

void JobCardModel::start() {
  // Needs a completed component, a live column, a container and a key. A key the column does not
  // list also ends the attempt and leaves the card as it was.
  if (!complete_ || !column_ || !container_ || cardKey_.isEmpty()) return;
  std::optional<JobsFeedRow> row = column_->rowFor(cardKey_.toStdString());
  if (!row) return;
  // An equal row from the same source keeps the running subscriptions and causes no new first
  // load. If either differs, the card is set up again from the new row.
  const bool sameRecord = row_ && row_->result == row->result && row_->dataSource == row->dataSource;
  if (sameRecord && sub_) return;
  // Stored before the job type is looked at, because type refers into row_; the local row is moved
  // from after this.
  row_ = std::move(row);
  const JobType& type = row_->result.job.jobType;
  if (const auto* take = type.as<JobTypeTake>()) {
    render_ = false;
    recordId_ = take->takePeek.id;
    // Holds just what the row knows. The lambda below keeps its own copy and lays each holder
    // state over it, so the ids stay put while the texts change.
    JobCardView record;
    record.recordId = recordId_;
    record.recordUid = QString::fromStdString(take->takePeek.uid);
    record.sequenceNumber = take->takePeek.sequenceNumber;
    peekUpdatedAt_ = take->takePeek.updatedAt;
    feedDataSource_ = row_->dataSource;
    job_card::takeCardLog().fine("building JobTakeCard(takePeek: " + take->takePeek.toString() + ")");
    const auto holder = takeStateControllerProvider(recordId_);
    view_ = followSnapshot(
        *container_, holder, state_, [record](const TakeState& s) { return JobCardView::ofTake(record, s); },
        [this] { emit stateChanged(); });
    // A listener beside the snapshot's, because the end of a job is judged from the previous and
    // the next state together, which a finished snapshot no longer shows.
    sub_ = container_->listen(holder, [this](const TakeState& previous, const TakeState& next) {
      if (takeJobOver(previous, next)) jobOver();
    });
  } else if (const auto* render = type.as<JobTypeRender>()) {
    render_ = true;
    recordId_ = render->renderPeek.id;
    JobCardView record;
    record.render = true;
    record.recordId = recordId_;
    record.recordUid = QString::fromStdString(render->renderPeek.uid);
    peekUpdatedAt_ = render->renderPeek.updatedAt;
    // Render cards always count their feed entry as the network's.
    feedDataSource_ = DataSource::Link;
    job_card::renderCardLog().fine("building JobRenderCard(renderPeek: " + render->renderPeek.toString() + ")");
    const auto holder = renderStateControllerProvider(recordId_);
    view_ = followSnapshot(
        *container_, holder, state_, [record](const RenderState& s) { return JobCardView::ofRender(record, s); },
        [this] { emit stateChanged(); });
    sub_ = container_->listen(holder, [this](const RenderState& previous, const RenderState& next) {
      if (renderJobOver(previous, next)) jobOver();
    });
  } else {
    return;
  }
  scheduleFirstLoad();
}

void JobCardModel::scheduleFirstLoad() {
  std::function<void()> gone;
  // Take cards alone pass this extra callback, which logs a warning; for a render it stays empty.
  if (!render_) gone = [] { job_card::takeCardLog().warning("take card not mounted"); };
  // Deferred even with a zero delay, so the load does not run inside start(). The behaviour is
  // fixed now, while loadWith() reads the record id when it runs.
  later(
      Duration::zero(),
      [this, behaviour = jobCardWebsocketLoad(feedDataSource_, peekUpdatedAt_)] { loadWith(behaviour); },
      std::move(gone));
}

void JobCardModel::loadWith(const LoadBehaviour& behaviour) {
  if (!container_ || !row_) return;
  if (render_) container_->notifier(renderStateControllerProvider(recordId_)).load(behaviour);
  else container_->notifier(takeStateControllerProvider(recordId_)).load(behaviour);
}

void JobCardModel::reportVisibleFraction(double fraction) {
  // Stored before the early return, so a report that arrives during a wait still replaces the
  // value that will be judged.
  latestFraction_ = fraction;
  if (!row_ || !container_ || visibilityPending_) return;
  const Duration interval = container_->read(jobCardVisibilityIntervalProvider);
  if (interval <= Duration::zero()) {
    flushVisibility();
    return;
  }
  visibilityPending_ = true;
  // The first report opens the wait and later ones do not extend it. With 500 ms and reports of
  // 0.2, 0.7 and 0.3 inside it, just 0.3 is judged and no eager load follows.
  later(interval, [this] { flushVisibility(); });
}

void JobCardModel::flushVisibility() {
  // Cleared whether or not a load follows; otherwise the next report would find a wait still
  // pending and be dropped.
  visibilityPending_ = false;
  if (moreThanHalfShown(latestFraction_)) loadWith(jobCardEagerLoad(feedDataSource_, peekUpdatedAt_));
}

void JobCardModel::removeNow() {
  // Skips the wait that jobOver() applies. column_ is a QPointer, so it reads as null once the
  // column is destroyed.
  if (column_) column_->removeCard(cardKey_.toStdString());
}

void JobCardModel::jobOver() {
  if (!container_) return;
  (render_ ? job_card::renderCardLog() : job_card::takeCardLog())
      .fine("job over, leaving in 1 s: " + cardKey_.toStdString());
  // A card is kept by its key while the list changes around it (a refresh replaces its row), so
  // the wait ends on whatever row holds that key, if the panel still lists one.
  if (!column_) return;
  // The wait is placed on the column, and its callback captures the column and the key but not
  // this card, so it does not depend on the card that started it.
  column_->later(job_card::kRemovalWait,
                 [column = column_.data(), key = cardKey_.toStdString()] { column->removeCard(key); });
}

JobCardView JobCardView::ofTake(JobCardView v, const TakeState& state) {
  const Take* take = state.dataOrNull();
  // Without data the texts become empty, while the ids already in v are kept.
  v.synced = take != nullptr;
  v.title = take ? job_card::qs(take->takeName()) : QString();
  v.suffix = take ? job_card::qs(take->sceneName) : QString();
  v.subtitle = take ? job_card::qs(takeStatusLine(*take)) : QString();
  return v;
}

JobCardView JobCardView::ofRender(JobCardView v, const RenderState& state) {
  const Render* r = state.dataOrNull();
  v.synced = r != nullptr;
  // Unlike a take card, a render card without data shows a dash in its text fields, so its table
  // keeps its rows filled.
  const QString none = QStringLiteral("-");
  v.title = r ? job_card::qs(r->sceneName) : none;
  v.subtitle = r ? QStringLiteral("Take ") + QString::number(r->takeSequenceNumber) : none;
  v.versionChip = r ? QStringLiteral("V") + QString::number(r->composableVersionContentVersion) : none;
  v.resolutionChip = r ? job_card::qs(resolutionChipText(r->rendererSettings.renderResolution)) : none;
  v.multiPass = r && r->rendererSettings.renderFrameFileFormat.is<RendererFrameFileFormatOpenExrMultiplayer>();
  v.statusText = r ? job_card::qs(renderStatusMessage(r->status)) : none;
  v.failed = r && r->status.is<FailedRenderStatus>();
  v.typeText = r ? job_card::qs(renderTypeText(r->renderType)) : none;
  v.creditsText = r ? job_card::qs(vorlane::creditsText(r->flowConsumed)) : none;
  // Without a render the default RenderProgress is used, so the lines below need no null test of
  // their own.
  const RenderProgress p = r ? renderProgress(*r) : RenderProgress{};
  v.progressKind = p.kind == RenderProgress::Kind::bar       ? JobCardKinds::ProgressKind::Bar
                   : p.kind == RenderProgress::Kind::message ? JobCardKinds::ProgressKind::Message
                                                             : JobCardKinds::ProgressKind::None;
  // Tests whether a value is present, not whether it is zero: a cancelled render's 0.0 stays 0,
  // and a missing value becomes -1.
  v.progressValue = p.value ? *p.value : -1;
  v.progressLeft = job_card::qs(p.left);
  v.progressRight = job_card::qs(p.right);
  v.message = job_card::qs(p.message);
  return v;
}

}  // namespace vorlane

#include "moc_job_card_model.cpp"
