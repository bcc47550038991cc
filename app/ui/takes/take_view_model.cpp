/*
 * Supplies a scene's take list and the cards of its rows from the container's holders. The view
 * model waits for QML to finish setting it up and for both scene identifiers, then builds a paged
 * list for one feed request and refreshes it when the scene's take count grows. A card takes its
 * peek and data source as inputs, follows the take's row holder under the view's request, and asks
 * the take's own holder to load, once when shown and again when it comes into view.
 */
#include "app/ui/takes/take_view_model.h"

#include <chrono>
#include <set>
#include <utility>

#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/scene_detail/take_view_feed.h"
#include "app/state/takes/take_state_controller.h"
#include "app/ui/common/feeds/feed_list_model.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/ui/takes/take_selection_model.h"
#include "app/ui/takes/take_view_tables.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace take_view {
namespace {

using FeedMember = state::FamilyMember<TakeViewFeed, gql::TakeFeedRequest>;
using ListModel = FeedListModel<FeedMember>;

Logger& log() { return Logger::get("take_view"); }
Logger& rowLog() { return Logger::get("take_card"); }

// The values begin above Qt::UserRole, clear of Qt's own roles; start() pairs them with the names
// QML uses.
enum RowRole { TakePeekRole = Qt::UserRole + 1, TakeDataSourceRole, TakeUidRole };

QVariant rowData(const TakeViewFeedRow& row, int, int role) {
  switch (role) {
    case TakePeekRole:
      return QVariant::fromValue(row.result);
    case TakeDataSourceRole:
      return static_cast<int>(row.dataSource);
    case Qt::DisplayRole:
    case TakeUidRole:
      return QString::fromStdString(row.result.uid);
    default:
      return {};
  }
}

TakeCardKinds::CellKind cellKindOf(scenes::TakeDownloadCell::Kind kind) {
  using Kind = scenes::TakeDownloadCell::Kind;
  using CellKind = TakeCardKinds::CellKind;
  switch (kind) {
    case Kind::nothing:
      return CellKind::Nothing;
    case Kind::progress:
      return CellKind::Progress;
    case Kind::error:
      return CellKind::Error;
    case Kind::indeterminate:
      return CellKind::Indeterminate;
    case Kind::downloaded:
      return CellKind::Downloaded;
    case Kind::notDownloaded:
      return CellKind::NotDownloaded;
    case Kind::text:
      return CellKind::Text;
  }
  // Reached by a value no case names. With no default in the switch, compilers can warn when an
  // enumerator is missing.
  return CellKind::Nothing;
}

// Used both to draw the cell and by retryCell(), so the retry that runs follows the same rule that
// decided whether to offer one.
scenes::TakeDownloadCell cellOf(const TakeRow& row) {
  return scenes::takeDownloadCell(row.take, row.version, row.download, row.downloaded);
}

TakeCardView cardView(const TakeRow& row, const std::optional<TakePeek>& peek) {
  TakeCardView view;
  // Null while the take's data is not known; the name, type, orientation, backplate and render
  // count then stay at their defaults.
  const Take* t = row.take.dataOrNull();
  view.synced = t != nullptr;
  // A known take wins over the peek: a peek numbered 12 shows 12 until the take's data arrives and
  // gives its own number. With neither, the number is 0.
  view.sequenceNumber =
      t ? static_cast<double>(t->sequenceNumber) : (peek ? static_cast<double>(peek->sequenceNumber) : 0);
  if (t) {
    view.name = QString::fromStdString(t->takeName());
    view.typeText = scenes::takeTypeText(*t);
    view.orientation = QString::fromStdString(t->frameSettings.orientationString());
    view.backplate = QString::fromStdString(backplateResolutionText(t->frameSettings));
    view.renderCount = QString::number(t->renderCount);
  }
  const scenes::TakeDownloadCell cell = cellOf(row);
  view.cellKind = cellKindOf(cell.kind);
  view.cellProgress = cell.progress;
  view.cellTitle = cell.title;
  view.cellMessage = cell.message;
  view.cellRetry = cell.retry != scenes::TakeDownloadCell::Retry::none;
  return view;
}

}  // namespace
}  // namespace take_view

LoadBehaviour takeCardShowLoad(DataSource feedDataSource, Instant peekUpdatedAt) {
  LoadBehaviourWebsockets b;
  b.alwaysRefresh = false;
  b.feedDataSource = feedDataSource;
  b.peekUpdatedAt = peekUpdatedAt;
  b.skipCacheSet = true;
  b.minUpdatedAtDifference = std::chrono::seconds(5);
  return LoadBehaviour::websockets(b);
}

// Shares the feed source, peek time, cache setting and five-second difference with the show load,
// and adds two limits of its own: 15 minutes for minTimeSinceLoad and 2 minutes for maxCacheAge.
LoadBehaviour takeCardVisibleLoad(DataSource feedDataSource, Instant peekUpdatedAt) {
  LoadBehaviourNetworkFirstWebsocketEager b;
  b.feedDataSource = feedDataSource;
  b.peekUpdatedAt = peekUpdatedAt;
  b.skipCacheSet = true;
  b.minUpdatedAtDifference = std::chrono::seconds(5);
  b.minTimeSinceLoad = std::chrono::seconds(900);
  b.maxCacheAge = std::chrono::seconds(120);
  return LoadBehaviour::networkFirstWebsocketEager(b);
}

// --- the view ---

TakeViewModel::TakeViewModel(QObject* parent) : ContainerViewModel(parent) {}
TakeViewModel::~TakeViewModel() = default;

// Nothing is subscribed here because the listeners depend on the scene and the version; start()
// and followVersion() make them.
void TakeViewModel::attach(state::Container&) {}

// QML calls this after the element's initial properties are set. Until then start() returns early,
// so no feed is built from a half-set scene.
void TakeViewModel::componentComplete() {
  completed_ = true;
  start();
}

void TakeViewModel::setComposableId(qint64 id) {
  if (composableId_ == id) return;
  composableId_ = id;
  emit inputChanged();
  start();
}

void TakeViewModel::setComposableUid(const QString& uid) {
  if (composableUid_ == uid) return;
  composableUid_ = uid;
  emit inputChanged();
  start();
}

void TakeViewModel::setVersionIdNumber(double id) {
  // QML numbers arrive as doubles, hence the conversion; an id of 0 means no version in the code
  // below.
  const auto next = qml_id::fromQmlOrNone(id);
  if (versionId_ == next) return;
  versionId_ = next;
  emit inputChanged();
  // The version decides only which record is followed, not the feed request, so the list is left
  // alone.
  if (completed_ && container_) followVersion();
}

QString TakeViewModel::requestId() const {
  return request_ ? QString::fromStdString(request_->requestId()) : QString();
}

void TakeViewModel::start() {
  if (!completed_ || !container_ || composableUid_.isEmpty() || composableId_ == 0) return;
  state::Container& c = *container_;
  gql::TakeFeedRequest request = sceneDetailTakeFeedRequest(c, composableUid_.toStdString());
  if (request_ && *request_ == request) return;
  request_ = request;
  take_view::log().fine("Build TakeView(composableId: " + std::to_string(composableId_) +
                        ", versionId: " + std::to_string(versionId_) + ", request: " + request.toString() + ")");

  PagedFeedModel* previous = feed_;
  const take_view::FeedMember member = takeViewFeedProvider(request);
  feed_ = new take_view::ListModel(c, member, kTakeViewPageSize,
                                   {{Qt::DisplayRole, "display"},
                                    {take_view::TakePeekRole, "peek"},
                                    {take_view::TakeDataSourceRole, "dataSource"},
                                    {take_view::TakeUidRole, "uid"}},
                                   take_view::rowData, this);
  feedKeepAlive_ = c.keepHeld(member);
  // These signals all lead to the same full recount of ids. Data changes and resets are included
  // because they can put another take in an existing row.
  connect(feed_, &QAbstractItemModel::rowsInserted, this, &TakeViewModel::updateRowIds);
  connect(feed_, &QAbstractItemModel::rowsRemoved, this, &TakeViewModel::updateRowIds);
  connect(feed_, &QAbstractItemModel::modelReset, this, &TakeViewModel::updateRowIds);
  connect(feed_, &QAbstractItemModel::dataChanged, this, &TakeViewModel::updateRowIds);
  // The connections above report later changes only; the rows the new list starts with, or their
  // absence, are taken here.
  updateRowIds();

  // A new take of the scene brings the feed's first page again; fewer takes
  // need nothing.
  scene_ = c.listen(composableStateControllerProvider(composableId_),
                    [this](const ComposableState& previous, const ComposableState& next) {
                      // Empty unless the count grew: 3 to 5 refreshes the feed, 5 to 3 returns on
                      // the next line.
                      const std::optional<TakeCountGrowth> growth = takeCountGrowth(previous, next);
                      if (!growth || !feed_) return;
                      take_view::log().finer("take count changed from " + std::to_string(growth->from) + " -> " +
                                             std::to_string(growth->to) + ", refresh takes feed...");
                      feed_->refresh();
                    });
  followVersion();
  // Emitted after the row ids and listeners are in place, so that handlers find them matching the
  // new list.
  emit feedChanged();
  // The old list must outlive feedChanged(), as bindings may still use it until then;
  // deleteLater() frees it from the event loop.
  if (previous) previous->deleteLater();
}

void TakeViewModel::followVersion() {
  // The old listener is dropped first, so with an id of 0 nothing is followed any more.
  version_ = {};
  if (versionId_ != 0) {
    version_ = container_->listen(composableVersionStateControllerProvider(versionId_),
                                  [this](const auto&, const auto&) { updateVersionRecord(); });
  }
  // A listener tells of changes only, so a record already at hand has to be noticed here.
  updateVersionRecord();
}

void TakeViewModel::updateVersionRecord() {
  // The tests run left to right, so the record is read only with a container, a version id and an
  // active listener.
  const bool known = container_ && versionId_ != 0 && version_.active() &&
                     container_->read(composableVersionStateControllerProvider(versionId_)).data() != nullptr;
  // Only the flag is compared: moving between two versions whose records are both at hand emits
  // nothing.
  if (known == hasVersionRecord_) return;
  hasVersionRecord_ = known;
  emit versionChanged();
}

void TakeViewModel::updateRowIds() {
  QStringList ids;
  // rows() belongs to the concrete list type, while feed_ is held as its base. A null feed_ casts
  // to null and gives an empty id list.
  if (auto* model = dynamic_cast<take_view::ListModel*>(feed_)) {
    for (const TakeViewFeedRow& row : model->rows()) ids << QString::fromStdString(row.result.uid);
  }
  if (ids == rowIds_) return;
  rowIds_ = std::move(ids);
  emit rowsChanged();
}

void TakeViewModel::takesDeleted(const QStringList& uids) {
  if (!container_ || !request_ || uids.isEmpty()) return;
  // The set drops repeated uids before the deletion is applied to the feed of the present request.
  std::set<std::string> set;
  for (const QString& uid : uids) set.insert(uid.toStdString());
  takeViewFeedDelete(*container_, container_->notifier(takeViewFeedProvider(*request_)), set, "take_card");
}

// --- one row ---

TakeCardModel::TakeCardModel(QObject* parent) : TakeCardKinds(parent) {}
TakeCardModel::~TakeCardModel() = default;

void TakeCardModel::componentComplete() {
  completed_ = true;
  start();
}

void TakeCardModel::setView(TakeViewModel* view) {
  if (view_ == view) return;
  view_ = view;
  emit inputChanged();
  // The view supplies the request, which the row listener needs but the load does not, so start()
  // is not called and nothing is loaded again.
  follow();
}

void TakeCardModel::setPeek(const QVariant& peek) {
  std::optional<TakePeek> next;
  // A value that is not a TakePeek, such as undefined, clears the peek; start() then resets the
  // card and loads nothing.
  if (peek.canConvert<TakePeek>()) next = peek.value<TakePeek>();
  if (next == peek_) return;
  peek_ = std::move(next);
  emit inputChanged();
  start();
}

void TakeCardModel::setDataSource(int source) {
  const auto next = static_cast<DataSource>(source);
  if (next == dataSource_) return;
  dataSource_ = next;
  emit inputChanged();
  start();
}

void TakeCardModel::start() {
  // Runs before the test below because it also handles missing inputs, and it lets the card show
  // what is already known before the load is asked for.
  follow();
  if (!completed_ || !container_ || !peek_) return;
  take_view::rowLog().fine("building TakeCard(takePeek: " + peek_->toString() + ")");
  // Shown, or shown with another peek or source: loaded once the frame is out.
  const std::int64_t id = peek_->id;
  // Copied now, with the id and source, so the deferred load uses the peek this call saw even if
  // the card has been given another by then.
  const Instant peekUpdatedAt = peek_->updatedAt;
  const DataSource feedSource = dataSource_;
  later(
      Duration::zero(),
      [this, id, feedSource, peekUpdatedAt] {
        container_->notifier(takeStateControllerProvider(id)).load(takeCardShowLoad(feedSource, peekUpdatedAt));
      },
      [] { take_view::rowLog().warning("take card not mounted"); });
}

void TakeCardModel::follow() {
  const std::optional<gql::TakeFeedRequest> request = view_ ? view_->request() : std::nullopt;
  if (!completed_ || !container_ || !peek_ || !request) {
    subscription_ = {};
    row_.reset();
    // Without its inputs the card is drawn from an empty row, keeping the peek's sequence number
    // when there is a peek.
    if (replaceSnapshot(state_, take_view::cardView(TakeRow{}, peek_))) emit stateChanged();
    return;
  }
  // Kept for retryCell(), which does nothing while it is empty; the branch above therefore resets
  // it along with the listener.
  row_ = TakeRowKey{*request, peek_->id};
  // Followed again with each peek: a take not known yet shows the peek's sequence number.
  subscription_ = followSnapshot(
      *container_, takeRowProvider(*row_), state_,
      [peek = peek_](const TakeRow& row) { return take_view::cardView(row, peek); }, [this] { emit stateChanged(); });
}

void TakeCardModel::visibleFraction(double fraction) {
  // cameIntoView() stands first so that it is told of each fraction, even while the card has no
  // container or peek.
  if (!shown_.cameIntoView(fraction) || !container_ || !peek_) return;
  container_->notifier(takeStateControllerProvider(peek_->id)).load(takeCardVisibleLoad(dataSource_, peek_->updatedAt));
}

void TakeCardModel::retryCell() {
  if (!container_ || !row_) return;
  TakeRowController& row = container_->notifier(takeRowProvider(*row_));
  // Worked out from the row's present state, not the drawn snapshot: a click that arrives after
  // the state has moved runs the retry that fits now, or none.
  switch (take_view::cellOf(row.state()).retry) {
    case scenes::TakeDownloadCell::Retry::resetErrors:
      row.resetDownloadErrors();
      return;
    case scenes::TakeDownloadCell::Retry::checkDownload:
      row.checkDownloadAgain();
      return;
    case scenes::TakeDownloadCell::Retry::none:
      return;
  }
}

QStringList TakeCardModel::prepareMenu(QObject* selectionObject) {
  auto* selection = qobject_cast<TakeSelectionModel*>(selectionObject);
  take_view::rowLog().fine("Building menu for take " + uid().toStdString());
  // The cast gives null for a null object or one of another type; the menu then acts on this
  // card's take alone, or on nothing when the uid is empty.
  if (!selection) return uid().isEmpty() ? QStringList() : QStringList{uid()};
  return selection->selectForMenu(uid());
}

}  // namespace vorlane

#include "moc_take_view_model.cpp"
