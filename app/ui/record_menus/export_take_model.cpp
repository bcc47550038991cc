/*
 * Exports the ticked files of one take into a folder the user picks. The view is built by `viewOf`
 * on two routes: `followSnapshot` when the take changes, and `publish` when the ticks or the
 * running flag change. `confirm` settles the list of files first, then launches a coroutine that
 * picks the folder, has the export holder copy the files, opens the folder and reports by toast.
 * `exporting_` spans that whole run and blocks both toggling and a second confirm.
 */
#include "app/ui/record_menus/export_take_model.h"

#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <utility>

#include "app/state/composables/current_composable_provider.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/folder_picker_provider.h"
#include "app/state/platform/url_opener_provider.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/state/takes/take_state_controller.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/ui/record_menus/export_dialog_rules.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace export_take {
namespace {

Logger& log() { return Logger::get("export_take_dialog"); }

// The `QPointer` is tested first, as it is null once the item has been destroyed. Toasts and the
// close request both depend on this.
bool shown(const QPointer<QQuickItem>& context) { return context && context->window() && context->isVisible(); }

}  // namespace
}  // namespace export_take

ExportTakeModel::ExportTakeModel(QObject* parent)
    : ContainerViewModel(parent), dialog_(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()) {}
ExportTakeModel::~ExportTakeModel() = default;

void ExportTakeModel::attach(state::Container&) {}

void ExportTakeModel::setTakeId(qint64 id) {
  if (takeId_ == id) return;
  takeId_ = id;
  emit takeIdChanged();
}

void ExportTakeModel::componentComplete() {
  if (!container_) return;
  takeSub_ = followSnapshot(
      *container_, takeStateControllerProvider(takeId_), state_,
      [this](const TakeState& s) { return viewOf(s.dataOrNull()); }, [this] { emit stateChanged(); });
  // Keeps this dialog's export holder while the dialog lives.
  exportSub_ = container_->keepHeld(takeExportProvider(dialog_));
}

// Null without a container or while the take has no data. The other methods test this before they
// use `container_`.
const Take* ExportTakeModel::take() const {
  return container_ ? container_->read(takeStateControllerProvider(takeId_)).dataOrNull() : nullptr;
}

// Needs a container, which callers ensure by having a take first. A failed read is logged and
// gives an empty path, so the options can still be listed.
QString ExportTakeModel::depsPath() const {
  try {
    return container_->read(depsPathProvider);
  } catch (const std::exception& e) {
    export_take::log().warning(std::string("no dependency folder: ") + e.what());
    return QString();
  }
}

// Without a take there are no rows and the height is the bare 150; with three options it is 285.
// The height follows the rows listed, not the ticks.
ExportTakeView ExportTakeModel::viewOf(const Take* t) const {
  ExportTakeView out;
  if (t) {
    for (const scenes::TakeExportOption& o : scenes::takeExportOptions(*t, depsPath())) {
      out.rows.push_back({static_cast<int>(o.option), o.label, ticked_.count(o.option) > 0});
    }
  }
  out.pageHeight = scenes::takeExportPageHeight(static_cast<int>(out.rows.size()));
  out.exporting = exporting_;
  return out;
}

// After a change of the dialog's own: its ticks or the export's run.
void ExportTakeModel::publish() {
  ExportTakeView next = viewOf(take());
  // Setting a value that was already there must not signal, so the view is told only of real
  // differences.
  if (next == state_) return;
  state_ = std::move(next);
  emit stateChanged();
}

void ExportTakeModel::toggle(int option) {
  const Take* t = take();
  if (!t || exporting_) return;
  // The number from the view is looked up among the options offered now instead of being cast to
  // the enum, so one that is unknown or not offered changes nothing.
  for (const scenes::TakeExportOption& o : scenes::takeExportOptions(*t, depsPath())) {
    if (static_cast<int>(o.option) != option) continue;
    // `erase` returns how many entries it removed: 0 means the option was not ticked, so it is
    // inserted.
    if (!ticked_.erase(o.option)) ticked_.insert(o.option);
    publish();
    return;
  }
}

void ExportTakeModel::confirm(QQuickItem* context) {
  const Take* t = take();
  if (exporting_ || !t) return;
  // Names and sources are all worked out before the picker opens, so the export matches the take,
  // the scene name and the ticks at the moment of confirming, whatever changes later.
  const QString deps = depsPath();
  const std::string prefix = scenes::takeExportPrefix(*t, container_->read(currentComposableProvider));
  std::vector<TakeFileCopy> files;
  for (const scenes::TakeExportOption& o : scenes::takeExportOptions(*t, deps)) {
    if (!ticked_.count(o.option)) continue;
    // An option without a source file stays in the list with an empty target, so the export holder
    // still receives its label.
    const QString target = o.source ? scenes::takeExportTargetName(prefix, o.suffix, *o.source) : QString();
    files.push_back({o.label, o.source, target});
  }
  // Set before the launch; from here `toggle` and `confirm` return early until `runExport` clears
  // it.
  exporting_ = true;
  publish();
  launch(runExport(this, guard(), QPointer<QQuickItem>(context), container_, dialog_, std::move(files)), "export take");
}

// Up to the alive check this uses only its own arguments and the container, not `self`, so the
// copy and the toasts do not depend on the model still existing.
QCoro::Task<> ExportTakeModel::runExport(ExportTakeModel* self, state::WorkGuard alive, QPointer<QQuickItem> context,
                                         state::Container* container, std::string dialog,
                                         std::vector<TakeFileCopy> files) {
  std::shared_ptr<FolderPicker> picker = container->read(folderPickerProvider);
  QString title = QStringLiteral("Choose a location to export capture files.");
  const QString start =
      QString::fromStdString(container->read(sceneLocationControllerProvider).defaultSceneLocationPath);
  std::optional<QString> folder = co_await picker->pickFolder(std::move(title), start);
  // A dismissed picker skips the copy but still reaches the lines below, which clear the running
  // flag.
  if (folder) {
    const TakeFileCopyOutcome outcome =
        co_await container->notifier(takeExportProvider(dialog)).exportFiles(*folder, std::move(files));
    const QUrl url = QUrl::fromLocalFile(*folder);
    // Opened only after the copy has been awaited. A failure here is just logged, and the toasts
    // still follow.
    if (!container->read(urlOpenerProvider)->openUrl(url))
      export_take::log().warning("could not open the export folder");
    if (export_take::shown(context)) {
      // The count is shown even when there were problems: with 2 landed and one problem, "2 files
      // exported" appears and an error toast follows, listing problems one per line.
      spawnGeneralToast(context, QString::number(outcome.landed) + QStringLiteral(" files exported"));
      if (!outcome.problems.isEmpty()) {
        spawnErrorToast(context, outcome.problems.join(QLatin1Char('\n')), QStringLiteral("Export Error"));
      }
    }
  }
  co_await nextLoopTurn();
  // The picker and the copy may outlast the model, so this must come before the first use of
  // `self`.
  if (alive.expired()) co_return;
  self->exporting_ = false;
  self->publish();
  if (export_take::shown(context)) emit self->closeRequested();
}

}  // namespace vorlane

#include "moc_export_take_model.cpp"
