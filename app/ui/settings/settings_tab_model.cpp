/*
 * Turns the states of six holders into one set of display strings and busy flags, and starts the
 * probes, measurements and cache clears the page asks for. A change in one of those holders
 * rebuilds the whole set. Operations run as launched coroutines whose results come back through
 * the holders' states. The add-on check and the cache clear also emit a signal of their own at the
 * end, after asking a work guard whether the model is still there.
 */
#include "app/ui/settings/settings_tab_model.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

#include "app/state/blender_executable/blender_executable_controller.h"
#include "app/state/blender_executable/vorlane_asset_prep_plugin/vorlane_asset_prep_controller.h"
#include "app/state/blender_executable/vorlane_link_plugin/vorlane_link_controller.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/state/storage/deps_storage_controller.h"
#include "app/state/storage/network_storage_controller.h"
#include "app/state/version/version_controller.h"
#include "app/ui/common/view_kit.h"
#include "app/ui/common/view_snapshot.h"
#include "app/utils/async.h"

namespace vorlane {

namespace settings_tab {
namespace {

const QString kNotFound = QStringLiteral("Not found");

// Serves both add-ons, as their states share the plugin_state alternatives. Only Installed and
// Outdated show a version: one whose text is 1.2.0 reads "1.2.0" or "Outdated (1.2.0)".
template <typename PluginState>
QString pluginSubtitle(const PluginState& s) {
  return s.match([](const plugin_state::Uninitialized&) { return QStringLiteral("Uninitialized"); },
                 [](const plugin_state::Loading&) { return QStringLiteral("Loading..."); },
                 [](const plugin_state::NotInstalled&) { return QStringLiteral("Not Installed"); },
                 [](const plugin_state::Installed& v) { return QString::fromStdString(v.version.toString()); },
                 [](const plugin_state::Outdated& v) {
                   return QStringLiteral("Outdated (") + QString::fromStdString(v.version.toString()) + ")";
                 });
}

// None when the add-on needs nothing, else the dialog its state asks for.
template <typename PluginState>
std::optional<SettingsTabModel::PluginDialog> pluginDialog(const PluginState& s, SettingsTabModel::PluginDialog install,
                                                           SettingsTabModel::PluginDialog update) {
  // Uninitialized, Loading and Installed fall through to nullopt, so a state that has not settled
  // opens no dialog.
  if (s.template is<plugin_state::NotInstalled>()) return install;
  if (s.template is<plugin_state::Outdated>()) return update;
  return std::nullopt;
}

// A failed read of the package info becomes the text "Error" instead of an exception that would
// leave attach() before its first update(). Version 2.1 with build 45 reads "2.1 (45)".
QString hubVersion(state::Container& c) {
  try {
    const PackageInfo& info = c.read(packagenInfoStateProvider);
    return QString::fromStdString(info.version) + " (" + QString::fromStdString(info.buildNumber) + ")";
  } catch (const std::exception&) {
    return QStringLiteral("Error");
  }
}

// The probes' versions are read from the holders' states, not from here.
QCoro::Task<> probeLink(state::Container* c) {
  co_await c->notifier(vorlaneLinkPluginControllerProvider).refreshLinkPluginInstalled();
}
QCoro::Task<> probeAssetPrep(state::Container* c) {
  co_await c->notifier(vorlaneAssetPrepPluginControllerProvider).refreshAssetPrepPluginInstalled();
}

}  // namespace
}  // namespace settings_tab

QString storageSizeText(double megabytes) {
  // Exactly 1000 stays in megabytes: 1000 gives "1000.00Mb", while 1536 gives "1.54Gb".
  if (megabytes > 1000) return QString::number(megabytes / 1000, 'f', 2) + "Gb";
  return QString::number(megabytes, 'f', 2) + "Mb";
}

QString storageSubtitle(const StorageState& state) {
  if (const auto* loaded = state.as<StorageStateLoaded>()) return storageSizeText(loaded->size);
  return QStringLiteral("-");
}

bool storageBusy(const StorageState& state) {
  // Names the unsettled states instead of testing for the loaded one, so a state outside these
  // three counts as settled even when it carries no size.
  return state.is<StorageStateUninitialized>() || state.is<StorageStateLoading>() || state.is<StorageStateClearing>();
}

SettingsTabModel::SettingsTabModel(QObject* parent) : ContainerViewModel(parent) {}
SettingsTabModel::~SettingsTabModel() = default;

void SettingsTabModel::attach(state::Container& container) {
  // The handler ignores which holder moved and what it moved to, because update() reads all of
  // them again.
  auto again = [this](const auto&, const auto&) { update(); };
  subscriptions_.push_back(container.listen(blenderExecutableControllerProvider, again));
  subscriptions_.push_back(container.listen(vorlaneLinkPluginControllerProvider, again));
  subscriptions_.push_back(container.listen(vorlaneAssetPrepPluginControllerProvider, again));
  subscriptions_.push_back(container.listen(sceneLocationControllerProvider, again));
  // Observing the storage holders creates them, and their creation measures.
  subscriptions_.push_back(container.listen(depsStorageControllerProvider, again));
  subscriptions_.push_back(container.listen(networkStorageControllerProvider, again));
  // Must come before update(), which copies the text into the rows. It is read only here, so later
  // rebuilds reuse the stored text.
  hubVersion_ = settings_tab::hubVersion(container);
  update();
}

void SettingsTabModel::update() {
  // Dereferenced without a test: the callers are attach() and the listeners it registers, so
  // container_ must already be set when attach() runs.
  state::Container& c = *container_;
  // Starts from defaults on each run, so a field left unset below, such as the version when no
  // Blender is found, comes out empty and does not keep its last value.
  SettingsRowsView next;
  next.hubVersion = hubVersion_;
  const BlenderExecutableState& blender = c.read(blenderExecutableControllerProvider);
  if (const auto* found = blender.found()) {
    next.blenderExecutable = QString::fromStdString(found->executablePath);
    next.blenderVersion = QString::fromStdString(found->executableVersion.toString());
    // An executable can be known without an add-ons folder; then only this row reads "Not found".
    next.addonsPath = found->addonsPath ? QString::fromStdString(*found->addonsPath) : settings_tab::kNotFound;
  } else {
    next.blenderExecutable = settings_tab::kNotFound;
    next.addonsPath = settings_tab::kNotFound;
  }
  // Tested apart from found(), so a state that gives both shows the executable together with the
  // reason.
  if (const std::optional<std::string> reason = blender.invalidReason()) {
    next.blenderProblem = ViewKit::redact(QString::fromStdString(*reason));
  }
  const SceneLocationState& scenes = c.read(sceneLocationControllerProvider);
  // Only the uninitialized kind reads "Not found"; for other kinds the path is shown as it is,
  // even if empty.
  next.sceneLocation = scenes.kind == SceneLocationState::Kind::uninitialized
                           ? settings_tab::kNotFound
                           : QString::fromStdString(scenes.defaultSceneLocationPath);
  next.linkPlugin = settings_tab::pluginSubtitle(c.read(vorlaneLinkPluginControllerProvider));
  next.assetPrepPlugin = settings_tab::pluginSubtitle(c.read(vorlaneAssetPrepPluginControllerProvider));
  const StorageState& deps = c.read(depsStorageControllerProvider);
  const StorageState& network = c.read(networkStorageControllerProvider);
  next.depsStorage = storageSubtitle(deps);
  next.networkStorage = storageSubtitle(network);
  next.depsBusy = storageBusy(deps);
  next.networkBusy = storageBusy(network);
  // The signal goes out only when the new rows differ from the shown ones, so a holder change that
  // alters no row does not disturb the page.
  if (replaceSnapshot(state_, std::move(next))) emit stateChanged();
}

void SettingsTabModel::entered() {
  if (!container_) return;
  // The four operations do not wait for one another; each row changes when its own holder does.
  launch(settings_tab::probeLink(container_), "settings tab");
  launch(settings_tab::probeAssetPrep(container_), "settings tab");
  launch(container_->notifier(depsStorageControllerProvider).measure(), "settings tab");
  launch(container_->notifier(networkStorageControllerProvider).measure(), "settings tab");
}

void SettingsTabModel::checkPlugin(PluginDialogModel::Plugin plugin) {
  if (!container_) return;
  launch(runCheck(plugin), "settings tab add-on check");
}

QCoro::Task<> SettingsTabModel::runCheck(PluginDialogModel::Plugin plugin) {
  // Taken before the first co_await: the model can go away while the probe runs, and this guard in
  // the coroutine's frame is what tells afterwards.
  const state::WorkGuard alive = guard();
  state::Container* c = container_;
  const bool link = plugin == PluginDialogModel::Plugin::Link;
  // A lambda and not a value, so that the state is read after the probe. For the link add-on,
  // NotInstalled gives InstallLink and Outdated gives UpdateLink. Capturing by reference holds
  // because it is called only within this coroutine.
  const auto dialogNow = [&] {
    return link ? settings_tab::pluginDialog(c->read(vorlaneLinkPluginControllerProvider), PluginDialog::InstallLink,
                                             PluginDialog::UpdateLink)
                : settings_tab::pluginDialog(c->read(vorlaneAssetPrepPluginControllerProvider),
                                             PluginDialog::InstallAssetPrep, PluginDialog::UpdateAssetPrep);
  };
  // The row keeps the last probe's state meanwhile, but only a fresh probe decides the dialog: the
  // add-on may have been installed in Blender since.
  if (link) {
    co_await c->notifier(vorlaneLinkPluginControllerProvider).refreshLinkPluginInstalled();
  } else {
    co_await c->notifier(vorlaneAssetPrepPluginControllerProvider).refreshAssetPrepPluginInstalled();
  }
  // Must stand before dialogNow() and the emit, which use the container and this model.
  if (alive.expired()) co_return;
  if (const std::optional<PluginDialog> dialog = dialogNow()) emit pluginDialogRequested(*dialog);
}

void SettingsTabModel::clearStorage(Storage storage) {
  if (!container_) return;
  launch(runClear(storage), "settings tab cache clear");
}

QCoro::Task<> SettingsTabModel::runClear(Storage storage) {
  const state::WorkGuard alive = guard();
  state::Container* c = container_;
  if (storage == Storage::Deps) {
    co_await c->notifier(depsStorageControllerProvider).clearStorage();
  } else {
    co_await c->notifier(networkStorageControllerProvider).clearStorage();
  }
  // Reached only when clearStorage() returns normally: an exception from it leaves the coroutine
  // earlier, and no signal is sent.
  if (!alive.expired()) emit cleared(storage);
}

}  // namespace vorlane

#include "moc_settings_tab_model.cpp"
