/*
 * Backs the dialog that creates a render from a take and a scene version. The getters compute from
 * the shared holders and the two current selections, and publish() gathers them into one snapshot
 * for QML, so whatever changes an input must call publish() afterwards. render() starts a single
 * creation and hands it to the coroutine runCreate(), which works on its own copies and returns to
 * the model only at the end, once it knows the model still exists. creating_ and done_ together
 * keep a dialog from starting a second one.
 */
#include "app/ui/renders/render_dialog_model.h"

#include <QFontDatabase>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/state/await_async.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/credits/flow_optimistic_balance_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/remote_config/remote_config_controller.h"
#include "app/state/renders/render_state_controller.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/state/takes/take_state_controller.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/ui/renders/render_dialog_rules.h"
#include "app/utils/async.h"

namespace vorlane {

namespace render_dialog {
namespace {

// False for a destroyed item (the QPointer is null), for one outside a window, and for one hidden
// itself or through a parent.
bool shown(const QPointer<QQuickItem>& context) { return context && context->window() && context->isVisible(); }

// The size is passed along because a string_view need not end in a null character.
QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())); }

// What a dialog opened outside a synced row lacks comes from the cache, else the network.
LoadBehaviour load() { return LoadBehaviour::cacheFirstNetworkFallback(); }

}  // namespace
}  // namespace render_dialog

// Checks the installed families first, since Qt would otherwise quietly substitute another font,
// perhaps not a fixed-width one.
QString RenderDialogModel::estimateFamily() {
  const QString preferred = QStringLiteral("SF Mono");
  if (QFontDatabase::families().contains(preferred)) return preferred;
  return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

RenderDialogModel::RenderDialogModel(QObject* parent) : ContainerViewModel(parent) {}

void RenderDialogModel::publish() {
  // The values are matched by position, so their order must follow the fields of RenderDialogView.
  RenderDialogView next{ready(),        versionLabel(), resolutions(), outputTypes(),
                        estimateText(), affordable(),   creating(),    canRender()};
  if (replaceSnapshot(state_, std::move(next))) emit stateChanged();
}
RenderDialogModel::~RenderDialogModel() = default;

// Nothing is bound here: the holders are keyed by the take and version ids, which QML has set for
// certain only by componentComplete().
void RenderDialogModel::attach(state::Container&) {}

void RenderDialogModel::componentComplete() {
  // The container has to be attached by now, as the subscriptions are made only here.
  if (!container_) return;
  state::Container& c = *container_;
  auto onChange = [this](const auto&, const auto&) { publish(); };
  takeSub_ = c.listen(takeStateControllerProvider(takeId_), onChange, true);
  versionSub_ = c.listen(composableVersionStateControllerProvider(versionId_), onChange, true);
  balanceSub_ = c.listen(flowOptimisticBalanceProvider, onChange, true);
  // The take row shows a synced take; a dialog opened from elsewhere loads what it lacks.
  if (!take()) c.notifier(takeStateControllerProvider(takeId_)).load(render_dialog::load());
  // Take and version are checked separately, so only the missing one is loaded.
  if (!version()) c.notifier(composableVersionStateControllerProvider(versionId_)).load(render_dialog::load());
  publish();
}

// Looked up anew at each call; null without a container or until the take is synced, which callers
// have to check.
const Take* RenderDialogModel::take() const {
  return container_ ? container_->read(takeStateControllerProvider(takeId_)).dataOrNull() : nullptr;
}

const ComposableVersion* RenderDialogModel::version() const {
  return container_ ? container_->read(composableVersionStateControllerProvider(versionId_)).data() : nullptr;
}

QString RenderDialogModel::versionLabel() const {
  const ComposableVersion* v = version();
  return v ? QStringLiteral("V") + QString::number(v->contentVersion) : QString();
}

QList<RenderDialogChoice> RenderDialogModel::resolutions() const {
  QList<RenderDialogChoice> out;
  const Take* t = take();
  if (!t) return out;
  // The offer depends on the take, so the list stays empty until it is there. Each row carries its
  // key as text, which selectResolution() matches when QML sends it back.
  for (const scenes::ResolutionChoice& r : scenes::offeredResolutions(*t)) {
    out.push_back({r.label, render_dialog::keyText(r.key.toJsonString()), r.key == selectedResolution_});
  }
  return out;
}

QList<RenderDialogChoice> RenderDialogModel::outputTypes() const {
  QList<RenderDialogChoice> out;
  // These choices are the same for every take and are listed even before the take is synced.
  for (const scenes::OutputTypeChoice& o : scenes::offeredOutputTypes()) {
    out.push_back({o.label, render_dialog::keyText(o.format.toJsonString()), o.format == selectedFrameFileFormat_});
  }
  return out;
}

std::optional<std::int64_t> RenderDialogModel::estimate() const {
  const Take* t = take();
  const ComposableVersion* v = version();
  // No estimate without both. A null container also ends here, because take() is then null, so
  // container_ can be used below.
  if (!t || !v) return std::nullopt;
  const scenes::RenderFrames frames = scenes::renderFramesOf(*t);
  // Read at each build, not followed: a new configuration shows at the next change.
  const RemoteConfigController& config = container_->notifier(remoteConfigStateProvider);
  // The coefficients depend on still or video, resolution and file format, so they are read again
  // for each estimate and follow a changed selection.
  const RenderTokenEstimateConfig coefficients =
      RenderTokenEstimateConfig::read([&config](std::string_view key) { return config.getDouble(std::string(key)); },
                                      frames.still, selectedResolution_, selectedFrameFileFormat_);
  return v->renderTokenEstimate(frames.frames, selectedFrameFileFormat_, frames.still, coefficients,
                                selectedResolution_);
}

QString RenderDialogModel::estimateText() const { return scenes::estimateText(estimate()); }

bool RenderDialogModel::affordable() const {
  if (!container_) return false;
  return scenes::isAffordable(estimate(), container_->read(flowOptimisticBalanceProvider).unclearedBalanceTotal());
}

// done_ stays set after a creation ends, whether it succeeded or failed, so the button does not
// become active again while the dialog closes.
bool RenderDialogModel::canRender() const {
  const Take* t = take();
  return t && version() && !creating_ && !done_ && affordable() && scenes::takeCanBeRendered(*t);
}

void RenderDialogModel::selectResolution(const QString& key) {
  const Take* t = take();
  if (!t) return;
  for (const scenes::ResolutionChoice& r : scenes::offeredResolutions(*t)) {
    // A key that matches no offered choice leaves the selection as it was.
    if (render_dialog::keyText(r.key.toJsonString()) == key) selectedResolution_ = r.key;
  }
  publish();
}

void RenderDialogModel::selectOutputType(const QString& key) {
  for (const scenes::OutputTypeChoice& o : scenes::offeredOutputTypes()) {
    if (render_dialog::keyText(o.format.toJsonString()) == key) selectedFrameFileFormat_ = o.format;
  }
  publish();
}

void RenderDialogModel::render(QQuickItem* context) {
  // Checked again here, because the button shows the last snapshot and the balance or take may
  // have changed since.
  if (!canRender()) return;
  // Set before the first wait: a second press finds the button inactive.
  creating_ = true;
  publish();
  // The take and the selections are passed by value: the dialog can be closed during the waits,
  // and the creation then carries on without the model.
  launch(runCreate(this, guard(), QPointer<QQuickItem>(context), container_, Take(*take()), versionId_,
                   selectedResolution_, selectedFrameFileFormat_),
         "render dialog: create");
}

QCoro::Task<> RenderDialogModel::runCreate(RenderDialogModel* self, state::WorkGuard alive,
                                           QPointer<QQuickItem> context, state::Container* container, Take take,
                                           std::int64_t versionId, RendererResolutionKey resolution,
                                           RendererFrameFileFormat format) {
  std::exception_ptr failure;
  try {
    if (!take.isStill() && !take.isVideo()) {
      // Thrown inside the try so that an unsupported take ends in the same error dialog as a
      // failed request.
      throw std::runtime_error(take.takeType.is<PlaceholderTakeType>() ? "Placeholder take type" : "Unknown take type");
    }
    std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(*container, cacheDatabaseProvider);
    std::shared_ptr<RenderApiClient> api = container->read(renderApiClientProvider);
    // Read after the wait for the database, so the time is that of the creation and not of the
    // button press.
    const Instant now = container->read(clockProvider)->now();
    if (const auto* video = take.takeType.as<VideoARTakeType>()) {
      // Frames count from 0: a video of 240 frames ends at frame 239.
      const std::int64_t lastFrame = video->frameCount - 1;
      Render created = co_await RenderStateController::createVideoRender(
          take.id, versionId, lastFrame, std::move(resolution), std::move(format), std::move(db), std::move(api), now);
      (void)created;
    } else {
      Render created = co_await RenderStateController::createStillRender(
          take.id, versionId, std::move(resolution), std::move(format), std::move(db), std::move(api), now);
      (void)created;
    }
  } catch (...) {
    // Kept for later because C++ does not allow co_await inside a catch block, and success and
    // failure share the steps below.
    failure = std::current_exception();
  }
  // Without a visible item to attach to, the error dialog is left out.
  if (failure && render_dialog::shown(context)) {
    showErrorMessageDialog(context, shownFailureText(failure), QStringLiteral("Render Creation Error"));
  }
  co_await nextLoopTurn();
  // Has to follow the last wait, since the model can be destroyed during it; self is not touched
  // before this point.
  if (alive.expired()) co_return;
  self->done_ = true;
  self->creating_ = false;
  self->publish();
  // Comes last, after the state is published, as closing may destroy the model. A failed creation
  // closes the dialog too.
  if (render_dialog::shown(context)) emit self->closeRequested();
}

}  // namespace vorlane

#include "moc_render_dialog_model.cpp"
