/*
 * Drives the export of one render's files, from the fetched list through the ticks and the folder
 * picker to the download. Once the component is complete it follows the render, and the render's
 * uid then gives the key of the export holder it follows next. Changes on either side, and those
 * of the dialog's own flags and ticks, go through `publish`, which rebuilds the whole view. The
 * picker and the cancelling run as coroutines, which check that the model is still alive before
 * touching it.
 */
#include "app/ui/record_menus/export_render_model.h"

#include <QUuid>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "app/state/batch_render_artifact_export_state/batch_export_controller.h"
#include "app/state/composables/current_composable_provider.h"
#include "app/state/platform/folder_picker_provider.h"
#include "app/state/renders/render_state_controller.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/ui/record_menus/export_dialog_rules.h"
#include "app/utils/async.h"

namespace vorlane {

ExportRenderModel::ExportRenderModel(QObject* parent)
    : ExportRenderKinds(parent), dialog_(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()) {}
ExportRenderModel::~ExportRenderModel() = default;

void ExportRenderModel::attach(state::Container&) {}

// Only stores and signals. The render subscription is made with the id held when the component
// completes, so the id has to be set by then.
void ExportRenderModel::setRenderId(qint64 id) {
  if (renderId_ == id) return;
  renderId_ = id;
  emit inputChanged();
}

void ExportRenderModel::setComposableId(qint64 id) {
  if (composableId_ == id) return;
  composableId_ = id;
  emit inputChanged();
}

void ExportRenderModel::componentComplete() {
  if (!container_) return;
  renderSub_ = container_->listen(
      renderStateControllerProvider(renderId_), [this](const auto&, const auto&) { follow(); }, true);
}

// Null without a container and also while the render has no data, so callers must check the
// result.
const Render* ExportRenderModel::render() const {
  return container_ ? container_->read(renderStateControllerProvider(renderId_)).dataOrNull() : nullptr;
}

// The export holder is keyed by uid, known once the render is, and by this dialog.
void ExportRenderModel::follow() {
  const Render* r = render();
  // The empty uid makes this run once; later render changes only publish. The uid has to be set
  // before `exportKey()` is called, since it is part of the key.
  if (r && uid_.empty()) {
    uid_ = r->uid;
    exportSub_ = container_->listen(
        batchExportStateProvider(exportKey()),
        [this](const RenderArtifactBatchExportState&, const RenderArtifactBatchExportState& next) {
          // Published first, so the view already shows the finished state when the close request
          // arrives.
          publish();
          if (next.is<batch_export_state::DownloadDone>()) emit closeRequested();
        },
        true);
  }
  publish();
}

void ExportRenderModel::publish() {
  ExportRenderView next;
  next.canExport = exportable();
  next.cancelling = cancelling_;
  // Until the uid is known there is no holder to read, and the view keeps its default,
  // `FetchingArtifacts`, with no rows.
  if (!uid_.empty()) {
    const RenderArtifactBatchExportState& s = container_->read(batchExportStateProvider(exportKey()));
    next.exportState = variantKind<ExportState, ExportState::DownloadFailed>(s);
    if (const auto* d = s.as<batch_export_state::Downloading>()) {
      next.progress = std::clamp(d->progress, 0.0, 1.0);
    } else if (s.is<batch_export_state::DownloadDone>()) {
      next.progress = 1.0;
    }
    if (const auto* done = s.as<batch_export_state::FetchDone>()) {
      // The row's key is the place in the full fetched list, not among the rows shown, because
      // `toggle` indexes that list. Fetched as Thumbnail, Video, Master, Blend Zip, the rows are
      // Video with key 1 and Blend Zip with key 3.
      for (std::size_t i = 0; i < done->renderArtifacts.size(); ++i) {
        const RenderArtifactType& type = done->renderArtifacts[i].artifactType;
        if (!scenes::isExportableArtifact(type)) continue;
        // Ticks are matched by kind, not by place, so they survive a list fetched in another
        // order, and artifacts of an equal kind share one tick.
        next.rows.push_back({static_cast<int>(i), scenes::artifactRowLabel(type),
                             std::find(ticked_.begin(), ticked_.end(), type) != ticked_.end()});
      }
    }
  }
  if (replaceSnapshot(state_, std::move(next))) emit stateChanged();
}

// Gates both the button and the export itself. It is false while the picker is open, which keeps a
// second picker from opening, and in every export state but `FetchDone`.
bool ExportRenderModel::exportable() const {
  if (uid_.empty() || picking_) return false;
  if (!container_->read(batchExportStateProvider(exportKey())).is<batch_export_state::FetchDone>()) return false;
  // Only listed kinds count: a ticked kind the list no longer shows exports nothing.
  return std::any_of(ticked_.begin(), ticked_.end(),
                     [](const RenderArtifactType& t) { return scenes::isExportableArtifact(t); });
}

void ExportRenderModel::toggle(int index) {
  if (uid_.empty()) return;
  const auto* done = container_->read(batchExportStateProvider(exportKey())).as<batch_export_state::FetchDone>();
  // Outside `FetchDone` there is no list to index, so ticks cannot change during a download.
  if (!done || index < 0 || static_cast<std::size_t>(index) >= done->renderArtifacts.size()) return;
  const RenderArtifactType type = done->renderArtifacts[static_cast<std::size_t>(index)].artifactType;
  if (!scenes::isExportableArtifact(type)) return;
  auto found = std::find(ticked_.begin(), ticked_.end(), type);
  if (found == ticked_.end()) {
    ticked_.push_back(type);
  } else {
    ticked_.erase(found);
  }
  publish();
}

void ExportRenderModel::exportFiles(QQuickItem*) {
  const Render* r = render();
  if (!exportable() || !r) return;
  // An id of 0 becomes no id, and the prefix then uses the scene name the render carries.
  std::optional<std::int64_t> composable;
  if (composableId_ > 0) composable = composableId_;
  std::string prefix = scenes::renderExportPrefix(*r, composable, container_->read(currentComposableProvider));
  // Set before the launch, so that `exportable()` refuses another call from here on; `runExport`
  // clears it.
  picking_ = true;
  publish();
  launch(runExport(this, guard(), container_, exportKey(), std::move(prefix)), "export render");
}

QCoro::Task<> ExportRenderModel::runExport(ExportRenderModel* self, state::WorkGuard alive, state::Container* container,
                                           BatchExportKey key, std::string prefix) {
  std::shared_ptr<FolderPicker> picker = container->read(folderPickerProvider);
  QString title = QStringLiteral("Choose a location to export capture files.");
  const QString start =
      QString::fromStdString(container->read(sceneLocationControllerProvider).defaultSceneLocationPath);
  std::optional<QString> folder = co_await picker->pickFolder(std::move(title), start);
  co_await nextLoopTurn();
  // The model may have been destroyed while the picker was open, so `self` must not be used before
  // this check.
  if (alive.expired()) co_return;
  // Has to be cleared before the test below: `exportable()` is false while picking, and the
  // download would never start.
  self->picking_ = false;
  self->publish();
  // Asked again because the ticks or the export state may have changed while the picker was open.
  // The kinds are likewise collected only now, so the latest ticks count.
  if (!folder || !self->exportable()) co_return;
  std::vector<RenderArtifactType> listed;
  for (const RenderArtifactType& t : self->ticked_) {
    if (scenes::isExportableArtifact(t)) listed.push_back(t);
  }
  // Not awaited: the dialog follows the holder's state.
  launch(container->notifier(batchExportStateProvider(key))
             .downloadArtifacts(*folder, std::move(listed), std::move(prefix)),
         "export render: download");
}

void ExportRenderModel::cancel(QQuickItem* context) {
  if (cancelling_) return;
  // The uid is tested first because without it there is no holder to ask, and possibly no
  // container either.
  const bool downloading =
      !uid_.empty() && container_->read(batchExportStateProvider(exportKey())).is<batch_export_state::Downloading>();
  // With no download running there is nothing to wait for, so the dialog closes at once.
  if (!downloading) {
    emit closeRequested();
    return;
  }
  cancelling_ = true;
  publish();
  // The item goes in as a `QPointer`, which turns null if the item is destroyed while the
  // cancelling is awaited.
  launch(runCancel(this, guard(), QPointer<QQuickItem>(context), container_, exportKey(), downloading),
         "export render: cancel");
}

QCoro::Task<> ExportRenderModel::runCancel(ExportRenderModel* self, state::WorkGuard alive,
                                           QPointer<QQuickItem> context, state::Container* container,
                                           BatchExportKey key, bool downloading) {
  if (downloading) co_await container->notifier(batchExportStateProvider(key)).cancelDownload();
  co_await nextLoopTurn();
  if (alive.expired()) co_return;
  self->cancelling_ = false;
  self->publish();
  // Asks to close only if the dialog's item still exists and is on screen; it may have gone during
  // the wait.
  if (context && context->window() && context->isVisible()) emit self->closeRequested();
}

}  // namespace vorlane

#include "moc_export_render_model.cpp"
