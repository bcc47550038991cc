/*
 * Keeps a paged render feed in step with a scene's shared state. bind() runs on attach and after
 * each change of uid or id, and does nothing until both a container and a uid are present. From
 * then on the filter provider supplies requests, follow() swaps the feed model when the request
 * differs, and growth of the completed take count refreshes the current feed. Removing the filter
 * and deleting rows go through shared notifiers rather than the local copies.
 */
#include "app/ui/renders/render_view_model.h"

#include "app/state/composables/composable_state_controller.h"
#include "app/state/scene_detail/scene_detail_providers.h"
#include "app/ui/common/feeds/feed_list_model.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace render_view {
namespace {

using FeedMember = state::FamilyMember<RenderViewFeed, gql::RenderFeedRequest>;
using ListModel = FeedListModel<FeedMember>;

Logger& log() { return Logger::get(kRenderViewLogger); }

QVariant rowData(const RenderViewRow& row, int, int role) {
  switch (role) {
    case RenderViewModel::RowRole:
      return QVariant::fromValue(row);
    case Qt::DisplayRole:
    case RenderViewModel::UidRole:
      return QString::fromStdString(row.result.uid);
    default:
      return {};
  }
}

}  // namespace
}  // namespace render_view

QString takeFilterLabel(std::size_t selectedCount) {
  return QString::number(static_cast<qulonglong>(selectedCount)) + QStringLiteral(" Takes Selected");
}

std::optional<std::pair<std::int64_t, std::int64_t>> completedTakeGrowth(const ComposableState& previous,
                                                                         const ComposableState& next) {
  // Missing data on either side counts as no growth, so a first load does not trigger a refresh.
  // Counts going from 3 to 5 yield (3, 5); 5 to 3 or 5 to 5 yield nothing.
  const Composable* before = previous.dataOrNull();
  const Composable* after = next.dataOrNull();
  if (!before || !after || after->completedTakeCount <= before->completedTakeCount) return std::nullopt;
  return std::make_pair(before->completedTakeCount, after->completedTakeCount);
}

RenderViewModel::RenderViewModel(QObject* parent) : ContainerViewModel(parent) {}
RenderViewModel::~RenderViewModel() = default;

void RenderViewModel::setComposableUid(const QString& uid) {
  if (uid.toStdString() == sceneUid_) return;
  sceneUid_ = uid.toStdString();
  emit sceneChanged();
  bind();
}

void RenderViewModel::setComposableIdValue(double id) {
  const auto next = qml_id::fromQmlOrNone(id);
  if (next == sceneId_) return;
  sceneId_ = next;
  emit sceneChanged();
  bind();
}

QString RenderViewModel::requestId() const {
  return request_ && request_->requestId() ? QString::fromStdString(*request_->requestId()) : QString();
}

void RenderViewModel::attach(state::Container&) { bind(); }

void RenderViewModel::bind() {
  if (!container_ || sceneUid_.empty()) return;
  state::Container& container = *container_;
  render_view::log().fine("Building RenderView(c-" + sceneUid_ + ")");
  // The listeners cover later changes and the reads after them fetch the present values, so a
  // scene bound late still starts with the current selection and filter.
  selectionSubscription_ =
      container.listen(selectedTakeCardsProvider, [this](const auto&, const std::set<std::string>& next) {
        selected_ = next;
        emit selectionChanged();
      });
  selected_ = container.read(selectedTakeCardsProvider);
  emit selectionChanged();
  filterSubscription_ = container.listen(
      renderViewFeedFilter(sceneUid_),
      [this](const std::optional<gql::RenderFeedRequest>&, const std::optional<gql::RenderFeedRequest>& next) {
        if (next) follow(*next);
      });
  if (const auto& request = container.read(renderViewFeedFilter(sceneUid_))) follow(*request);
  if (sceneId_ != 0) {
    sceneSubscription_ = container.listen(
        composableStateControllerProvider(sceneId_),
        [this](const ComposableState& previous, const ComposableState& next) {
          const auto grew = completedTakeGrowth(previous, next);
          // The count can grow before the first request has produced a feed; there is nothing to
          // refresh then.
          if (!grew || !feed_) return;
          render_view::log().finer("render count changed from " + std::to_string(grew->first) + " -> " +
                                   std::to_string(grew->second) + ", refresh renders feed...");
          feed_->refresh();
        });
  }
}

void RenderViewModel::follow(const gql::RenderFeedRequest& request) {
  // An equal request keeps the existing model instead of starting a new list; bind() can arrive
  // here repeatedly with the same one.
  if (feed_ && request_ && *request_ == request) return;
  request_ = request;
  PagedFeedModel* previous = feed_;
  // The list's model keeps its holder while it lives; the previous one goes
  // with its model.
  feed_ = new render_view::ListModel(*container_, renderViewFeedProvider(request), kRenderViewPageSize,
                                     {{Qt::DisplayRole, "display"}, {RowRole, "row"}, {UidRole, "uid"}},
                                     render_view::rowData, this);
  emit feedChanged();
  // feedChanged goes out first so that bindings move to the new model; deleteLater then leaves the
  // old one valid until control returns to the event loop.
  if (previous) previous->deleteLater();
}

void RenderViewModel::removeFilter() {
  if (!container_) return;
  // Clears the shared selection, not selected_; the listener set up in bind() updates that copy
  // and emits selectionChanged.
  container_->notifier(selectedTakeCardsProvider).set({});
}

void RenderViewModel::deleteRow(const RenderViewRow& row) {
  if (!container_ || !request_) return;
  // Addresses the feed of the current request; before the first request there is no feed to delete
  // from.
  renderFeedDelete(*container_, container_->notifier(renderViewFeedProvider(*request_)), row);
}

void RenderViewModel::deleteRenders(const std::set<std::string>& uids) {
  if (!container_ || !request_ || uids.empty()) return;
  renderFeedDeleteWhere(*container_, container_->notifier(renderViewFeedProvider(*request_)), uids, kRenderCardLogger);
}

}  // namespace vorlane

#include "moc_render_view_model.cpp"
