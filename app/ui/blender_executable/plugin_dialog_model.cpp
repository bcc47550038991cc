/*
 * Feeds an add-on's install dialog from the holder of the add-on it is set to, and asks how
 * Blender's path is to be chosen. attach() watches the executable for a problem and calls
 * follow(), which points two subscriptions at the add-on's install state and error; a change of
 * plugin calls follow() again. install() only launches the add-on's controller: progress and
 * errors come back through those subscriptions, success through a callback. BlenderPathModel gives
 * the executable's controller a function that shows the path dialog and awaits its answer.
 */
#include "app/ui/blender_executable/plugin_dialog_model.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <QCoro/QCoroSignal>

#include <memory>
#include <stdexcept>

#include "app/platform/signal_bridge.h"
#include "app/state/blender_executable/blender_executable_controller.h"
#include "app/state/blender_executable/helpers.h"
#include "app/state/blender_executable/vorlane_asset_prep_plugin/vorlane_asset_prep_controller.h"
#include "app/state/blender_executable/vorlane_link_plugin/vorlane_link_controller.h"
#include "app/state/platform/service_config_provider.h"
#include "app/ui/common/qml_module_types.h"
#include "app/ui/common/toast_stack_model.h"
#include "app/ui/common/view_kit.h"
#include "app/utils/async.h"

namespace vorlane {

namespace plugin_dialog {
// Both add-ons' holders keep their install as idle, installing or error.
template <typename HolderInstallState>
PluginDialogModel::InstallState installStateOf(HolderInstallState s) {
  // Needs only enumerators named installing and error, so either holder's enum fits; every other
  // value counts as Idle.
  if (s == HolderInstallState::installing) return PluginDialogModel::InstallState::Installing;
  if (s == HolderInstallState::error) return PluginDialogModel::InstallState::Failed;
  return PluginDialogModel::InstallState::Idle;
}
}  // namespace plugin_dialog

PluginDialogModel::PluginDialogModel(QObject* parent) : ContainerViewModel(parent) {}
PluginDialogModel::~PluginDialogModel() = default;

void PluginDialogModel::setPlugin(Plugin plugin) {
  if (plugin == plugin_) return;
  plugin_ = plugin;
  // The engine attaches the model before it sets properties, so the first follow() is for the
  // default Link, and setting AssetPrep moves the subscriptions here. Without a container follow()
  // does nothing, and attach() calls it later.
  follow();
  emit pluginChanged();
}

void PluginDialogModel::attach(state::Container& container) {
  blenderSubscription_ = container.listen(
      blenderExecutableControllerProvider,
      [this](const auto&, const BlenderExecutableState& s) {
        const std::optional<std::string> reason = s.invalidReason();
        const QString text = reason ? ViewKit::redact(QString::fromStdString(*reason)) : QString();
        // Compares the redacted texts, so two reasons that differ only in what is redacted raise
        // no signal.
        if (text == blenderProblem_) return;
        blenderProblem_ = text;
        emit blenderProblemChanged();
      },
      true);
  follow();
}

void PluginDialogModel::follow() {
  if (!container_) return;
  // The listeners hold copies of these lambdas, which capture nothing but this, so they do not
  // depend on the frame of follow().
  const auto onState = [this](InstallState value) {
    if (value == installState_) return;
    installState_ = value;
    emit installStateChanged();
  };
  // No signal goes with the error: errorText() is called when the text is wanted and reads the
  // latest one then.
  const auto onError = [this](const std::optional<std::string>& text) { error_ = text; };
  if (isLink()) {
    // Either branch overwrites both members, so that state and error come from the same add-on
    // after a switch.
    stateSubscription_ = container_->listen(
        installingLinkPluginProvider,
        [onState](const auto&, const LinkPluginInstallState& s) { onState(plugin_dialog::installStateOf(s)); }, true);
    errorSubscription_ = container_->listen(
        linkPluginErrorMessageProvider, [onError](const auto&, const auto& s) { onError(s); }, true);
  } else {
    stateSubscription_ = container_->listen(
        installingAssetPrepPluginProvider,
        [onState](const auto&, const AssetPrepPluginInstallState& s) { onState(plugin_dialog::installStateOf(s)); },
        true);
    errorSubscription_ = container_->listen(
        assetPrepPluginErrorMessageProvider, [onError](const auto&, const auto& s) { onError(s); }, true);
  }
}

QString PluginDialogModel::repositoryAddress() const {
  if (!container_) return {};
  return BlenderExecutableHelpers::repositoryAddress(container_->read(serviceConfigProvider));
}

void PluginDialogModel::install() {
  if (!container_) return;
  // Nothing to do while an install runs: "Installing..." is inert.
  if (installState_ == InstallState::Installing) return;
  // The install can outlast the dialog and its model, so the guard is checked before this is
  // touched.
  auto close = [this, alive = guard()] {
    if (!alive.expired()) emit installed();
  };
  if (isLink()) {
    launch(container_->notifier(vorlaneLinkPluginControllerProvider).handlePluginInstall(close), "link add-on install");
  } else {
    launch(container_->notifier(vorlaneAssetPrepPluginControllerProvider).handlePluginInstall(close),
           "asset preparation add-on install");
  }
}

QString PluginDialogModel::errorText() const {
  // Only the holder's text needs redacting; the fallbacks are fixed.
  if (error_) return ViewKit::redact(QString::fromStdString(*error_));
  return isLink() ? QStringLiteral("Failed to install Vorlane Link extension. Please contact support.")
                  : QStringLiteral("Failed to install Vorlane Asset Preparation extension. Please contact support.");
}

QCoro::Task<std::optional<bool>> showSetBlenderPathDialog(QPointer<QQuickItem> context) {
  QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
  // Thrown inside a coroutine, so the error reaches whoever awaits the task, not the plain call.
  if (!engine || !context->window()) throw std::runtime_error("no view to show the Set Blender Path dialog in");
  QQmlComponent component(engine);
  loadFromModule(component, QStringLiteral("Vorlane.BlenderExecutable"), QStringLiteral("SetBlenderPathDialog"));
  // The parent is given as an initial property so that it is set before the dialog's creation
  // completes. The pointer lives in the coroutine's frame, which keeps the dialog alive until it
  // is answered.
  std::unique_ptr<QObject> dialog(
      component.createWithInitialProperties({{"parent", QVariant::fromValue(context->window()->contentItem())}}));
  if (!dialog) throw std::runtime_error("Set Blender Path dialog failed: " + component.errorString().toStdString());
  SignalBridge bridge;
  // The dialog's type exists only in QML, so its signal is connected by name; the bridge gives the
  // coroutine a C++ signal to await. The connection is made before the dialog opens.
  QObject::connect(dialog.get(), SIGNAL(answered(int)), &bridge, SLOT(fireInt(int)));
  QMetaObject::invokeMethod(dialog.get(), "open");
  const int answer = co_await qCoro(&bridge, &SignalBridge::firedInt);
  // A negative answer means closed without a choice, 1 gives true for "Manual", and 0 gives false
  // for "Auto".
  if (answer < 0) co_return std::nullopt;
  co_return answer == 1;
}

void BlenderPathModel::choose(QQuickItem* context) {
  if (!container_) return;
  // Both callbacks can run after the item is gone: the dialog then throws for want of a view, and
  // the rejection is dropped.
  QPointer<QQuickItem> where(context);
  const auto rejected = [where](const std::string& reason) {
    if (where) showErrorMessageDialog(where, QString::fromStdString(reason), QStringLiteral("Set Blender Path"));
  };
  launch(container_->notifier(blenderExecutableControllerProvider)
             .selectExecutablePath([where] { return showSetBlenderPathDialog(where); }, rejected),
         "select blender executable");
}

}  // namespace vorlane

#include "moc_plugin_dialog_model.cpp"
