/*
 * Keeps the list model for the current search and the account values the cards use. Attaching
 * subscribes to three providers, reads them once and sets the filter without a search; each
 * submitted search then goes through setFilter, which swaps in a new model when the filter
 * differs. Refreshes act on whichever model is current, and a card's report of a deleted
 * composable is passed on to the current filter's feed.
 */
#include "app/ui/assets/assets_grid_model.h"

#include <exception>

#include "app/state/asset_upload/asset_upload_dialog_controller.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/remote_config/remote_config_controller.h"
#include "app/state/workspace/workspace_selector.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace assets_grid {
namespace {
Logger& log() { return Logger::get("asset_explore_grid"); }
}  // namespace
}  // namespace assets_grid

AssetsGridModel::AssetsGridModel(QObject* parent) : ContainerViewModel(parent) {}
AssetsGridModel::~AssetsGridModel() = default;

// Needs container_ to be set already, since readAccount and setFilter return without effect
// otherwise. The account values are read before the filter is set, so they are in place when
// feedChanged is emitted.
void AssetsGridModel::attach(state::Container& container) {
  meSub_ = container.listen(meProvider, [this](const auto&, const auto&) { readAccount(); });
  superSub_ = container.listen(superCreatorProvider, [this](const auto&, const auto&) { readAccount(); });
  configSub_ = container.listen(remoteConfigStateProvider, [this](const auto&, const auto&) { readAccount(); });
  readAccount();
  setFilter(assetFeedFilter(std::nullopt));
}

void AssetsGridModel::readAccount() {
  if (!container_) return;
  const CreatorFull* me = container_->read(meProvider).backendDataOrNull();
  userUid_ = me ? QString::fromStdString(me->uid) : QString();
  superCreator_ = container_->read(superCreatorProvider);
  try {
    target_ = container_->read(remoteConfigStateProvider).loadedTargetBuilderVersion();
  } catch (const std::exception& e) {
    // A configured text that is no version: no card is marked outdated.
    assets_grid::log().warning(std::string("target_builder_version: ") + e.what());
    // Without the reset, the version from an earlier readable config would stay in force.
    target_.reset();
  }
  emit accountChanged();
}

QString AssetsGridModel::requestId() const {
  return filter_ ? QString::fromStdString(filter_->requestId()) : QString();
}

QString AssetsGridModel::targetBuilderVersionText() const {
  return target_ ? QString::fromStdString(target_->toString()) : QString();
}

void AssetsGridModel::setFilter(const gql::ComposableFeedRequest& filter) {
  // An equal filter keeps the model and its loaded rows. Submitting "chair" and then "chair" with
  // a trailing blank gives the same trimmed request, so the second does nothing.
  if (!container_ || (filter_ && *filter_ == filter)) return;
  filter_ = filter;
  auto next = std::make_unique<Model>(*container_, assetFeedProvider(filter), kAssetFeedPageSize,
                                      QHash<int, QByteArray>{{UidRole, "uid"}, {NameRole, "name"}},
                                      [](const AssetFeedRow& row, int, int role) -> QVariant {
                                        if (role == UidRole) return QString::fromStdString(row.result.uid);
                                        if (role == NameRole) return QString::fromStdString(row.result.name);
                                        return {};
                                      });
  // The new model is in place before feedChanged, because handlers of the signal read feed() and
  // must not get the old one.
  std::unique_ptr<Model> old = std::move(model_);
  model_ = std::move(next);
  emit feedChanged();
  if (old) old.release()->deleteLater();  // views may still hold it during this turn
}

void AssetsGridModel::submitSearch(const QString& text) { setFilter(assetFeedFilter(text.toStdString())); }

void AssetsGridModel::shown() {
  // The flag is not cleared by a new search, so a model swapped in later is refreshed from the
  // next call on.
  if (!needsDelayedRefreshing_) {
    needsDelayedRefreshing_ = true;
    return;
  }
  if (model_) model_->refresh();
}

void AssetsGridModel::refreshAfter(int ms) {
  later(std::chrono::milliseconds(ms), [this] {
    // The model is looked up when the delay ends, so a search submitted meanwhile has its own feed
    // refreshed, not the replaced one.
    if (!model_) return;
    assets_grid::log().info("refreshing asset feed");
    model_->refresh();
  });
}

void AssetsGridModel::newAssetPageClosed(bool created) {
  if (!container_) return;
  if (created) {
    // This check has to come before resetState, which resets the state it reads.
    if (!container_->read(assetUploadDialogProvider)
             .composableCreationState.is<composable_creation_state::CreatedComposable>()) {
      return;
    }
    container_->notifier(assetUploadDialogProvider).resetState();
    refreshAfter(1000);
    return;
  }
  container_->notifier(assetUploadDialogProvider).resetState();
}

// The pointer leads into the current model's rows: use it at once, and copy the row to keep it
// across a refresh or a new search.
const AssetFeedRow* AssetsGridModel::rowOf(const std::string& uid) const {
  if (!model_) return nullptr;
  for (const AssetFeedRow& row : model_->rows()) {
    if (row.result.uid == uid) return &row;
  }
  return nullptr;
}

void AssetsGridModel::composableChanged(const ComposableState& next) {
  const Composable* c = next.dataOrNull();
  // A composable without data, such as one still loading, says nothing about deletion and leaves
  // the grid alone.
  if (!c || !container_ || !filter_) return;
  if (!c->status.is<ComposableStatusDeleted>() && !c->status.is<ComposableStatusPendingDelete>()) return;
  removeAssetFromFeed(*container_, container_->notifier(assetFeedProvider(*filter_)), c->uid);
}

}  // namespace vorlane

#include "moc_assets_grid_model.cpp"
