#include "app/ui/flow/flow_entry_model.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <chrono>
#include <memory>

#include "app/platform/deep_link_source.h"
#include "app/platform/native_menu.h"
#include "app/platform/native_updater.h"
#include "app/state/app_links/app_links_controller.h"
#include "app/state/asset_unpacker/asset_unpacker_controller.h"
#include "app/state/blender_executable/blender_executable_controller.h"
#include "app/state/blender_executable/vorlane_asset_prep_plugin/vorlane_asset_prep_controller.h"
#include "app/state/blender_executable/vorlane_link_plugin/vorlane_link_controller.h"
#include "app/state/http_connection/plugin_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/flow/app_flow_controller.h"
#include "app/state/auth/auth_controller.h"
#include "app/state/sse/sse_state_controller.h"
#include "app/state/sse/verification_sse_state_controller.h"
#include "app/state/remote_config/remote_config_controller.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/platform/native_menu_provider.h"
#include "app/state/platform/native_updater_provider.h"
#include "app/state/platform/window_manager_provider.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/state/storage/file_cleanup_controller.h"
#include "app/state/updater/auto_updater_controller.h"
#include "app/state/version/version_controller.h"
#include "app/ui/common/qml_module_types.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace flow_entry {
namespace {
Logger& log() { return Logger::get("flow_entry"); }

// A holder kept alive for the whole run, with how to listen to it (listening keeps it built).
struct Keep {
  const state::ProviderBase* handle;
  state::Subscription (*observe)(state::Container&);
};
template <const auto& P>
Keep keep() {
  return {&P, [](state::Container& c) { return c.listen(P, [](const auto&, const auto&) {}); }};
}

const std::vector<Keep>& keeps() {
  static const std::vector<Keep> list{keep<localSettingsStateProvider>(),
                                      keep<blenderExecutableControllerProvider>(),
                                      keep<vorlaneLinkPluginControllerProvider>(),
                                      keep<vorlaneAssetPrepPluginControllerProvider>(),
                                      keep<sceneLocationControllerProvider>(),
                                      keep<sseStateProvider>(),
                                      keep<verificationSseStateProvider>(),
                                      keep<fileCleanupControllerProvider>(),
                                      keep<assetUnpackerProvider>(),
                                      keep<storageRepositoryProvider>(),
                                      keep<tmpDirectoryProvider>(),
                                      keep<pluginControllerProvider>(),
                                      keep<appLinksStateProvider>()};
  return list;
}
}  // namespace
}  // namespace flow_entry

std::vector<const state::ProviderBase*> FlowEntryModel::keepAliveHandles() {
  std::vector<const state::ProviderBase*> handles;
  for (const flow_entry::Keep& k : flow_entry::keeps()) handles.push_back(k.handle);
  return handles;
}

FlowEntryModel::FlowEntryModel(QObject* parent) : ContainerViewModel(parent) {}

void FlowEntryModel::attach(state::Container&) {
  // Following the sign-in builds it, and its restore starts with the keyring, whose library loads
  // and sets up on this thread: the landing, shown until the sign-in is known, is drawn first. The
  // restore's first keyring call, queued as the sign-in is followed, goes ahead of the kept holders.
  afterFirstFrame([this] {
    followSignIn();
    QMetaObject::invokeMethod(this, [this] { keepAlive(); }, Qt::QueuedConnection);
  });
  installMenu();
  followFlow();
  followWall();
}

FlowEntryModel::~FlowEntryModel() = default;

// The kept holders open their stores, unpack assets and run Blender: in the main window they start
// once its first frame is out, so that the landing waits for none of it.
void FlowEntryModel::afterFirstFrame(std::function<void()> work) {
  auto* window = qobject_cast<QQuickWindow*>(container_->read(mainWindowProvider).data());
  if (!window) {
    work();
    return;
  }
  auto started = std::make_shared<bool>(false);
  auto start = [started, work = std::move(work)] {
    if (*started) return;
    *started = true;
    work();
  };
  // Queued: a render loop on this thread swaps inside the frame, which would otherwise draw only
  // once the holders have started.
  connect(window, &QQuickWindow::frameSwapped, this, start,
          static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
  later(std::chrono::seconds(1), start);
}

void FlowEntryModel::keepAlive() {
  // Each holder on its own: one failing to start must not keep the others from starting.
  for (const flow_entry::Keep& k : flow_entry::keeps())
    guardedCall("keep-alive", [&] { subscriptions_.push_back(k.observe(*container_)); });
}

void FlowEntryModel::installMenu() {
  auto menu = container_->read(nativeMenuProvider);
  MenuItem check;
  check.kind = MenuItem::Kind::Action;
  check.label = QStringLiteral("Check for Updates...");
  check.triggered = [this] { checkForUpdates(); };
  menu->setMenus({Menu{QStringLiteral("Platform Menu"),
                       {MenuItem{MenuItem::Kind::About, {}, {}}, check, MenuItem{MenuItem::Kind::Divider, {}, {}},
                        MenuItem{MenuItem::Kind::Quit, {}, {}}, MenuItem{MenuItem::Kind::Divider, {}, {}},
                        MenuItem{MenuItem::Kind::Services, {}, {}}}}});
}

bool FlowEntryModel::checkForUpdates() {
  if (!container_) return false;
  launch(container_->read(nativeUpdaterProvider)->checkForUpdates(false), "check for updates");
  return true;
}

void FlowEntryModel::followFlow() {
  auto apply = [this](const AppFlow& flow) {
    flow_entry::log().fine("Building FlowEntry");
    const Flow next = flow.kind == AppFlow::Kind::auth       ? Flow::Auth
                      : flow.kind == AppFlow::Kind::flatland ? Flow::Flatland
                                                             : Flow::Landing;
    show(next);
  };
  subscriptions_.push_back(
      container_->listen(appFlowProvider, [apply](const AppFlow&, const AppFlow& next) { apply(next); }, true));
}

QQmlComponent* FlowEntryModel::pageOf(Flow flow) const {
  return flow == Flow::Auth ? signInPage_ : flow == Flow::Flatland ? mainWindowPage_ : nullptr;
}

QQmlComponent* FlowEntryModel::page() const { return pageOf(flow_); }

QQmlComponent* FlowEntryModel::load(Flow flow) {
  if (flow == Flow::Landing || pageOf(flow)) return pageOf(flow);
  QQmlEngine* engine = qmlEngine(this);
  if (!engine) return nullptr;
  const bool signIn = flow == Flow::Auth;
  auto* component = new QQmlComponent(engine, this);
  (signIn ? signInPage_ : mainWindowPage_) = component;
  connect(component, &QQmlComponent::statusChanged, this, [this, component](QQmlComponent::Status status) {
    if (status == QQmlComponent::Loading) return;
    if (status == QQmlComponent::Error)
      flow_entry::log().severe("Page failed to load: " + component->errorString().toStdString());
    if (pageOf(wanted_) == component) show(wanted_);
  });
  if (signIn) {
    loadFromModuleAsync(*component, QStringLiteral("Vorlane.Auth"), QStringLiteral("QRCodeLogin"));
  } else {
    loadFromModuleAsync(*component, QStringLiteral("Vorlane.Flatland"), QStringLiteral("Flatland"));
  }
  return component;
}

void FlowEntryModel::show(Flow next) {
  wanted_ = next;
  // The page shown stays until the next one can take its place at once.
  if (QQmlComponent* page = load(next); page && page->isLoading()) return;
  if (next == flow_) return;
  flow_ = next;
  emit flowChanged();
}

// What the landing, sign-in and main window pages do on a change of the sign-in state; the state
// the landing first shows with does not count.
void FlowEntryModel::followSignIn() {
  subscriptions_.push_back(container_->listen(authProvider, [this](const AuthState&, const AuthState& next) {
    auto& flow = container_->notifier(appFlowProvider);
    switch (container_->read(appFlowProvider).kind) {
      case AppFlow::Kind::landing:
        Logger::get("landing").fine("Building Landing");
        if (next.isLoggedIn()) {
          // The main window's page loads while the flow waits to switch to it.
          load(Flow::Flatland);
          launch(flow.enterFlatland(), "landing");
        } else if (next.is<auth_state::Uninitialized>() || next.isLoggedOut() ||
                   next.is<auth_state::LoggedInAnonymous>()) {
          launch(flow.enterAuthFlow(), "landing");
        }
        break;
      case AppFlow::Kind::auth:
        if (next.isLoggedIn()) {
          load(Flow::Flatland);
          launch(flow.enterFlatland(), "sign-in page");
        }
        break;
      case AppFlow::Kind::flatland:
        break;  // the main window goes back to sign-in itself
    }
  }));
}

void FlowEntryModel::followWall() {
  auto apply = [this](const VersionControllerState& s) {
    const bool visible = s.kind == VersionControllerState::Kind::unSupportedVersion;
    QString message;
    guardedCall("update message", [&] {
      message = QString::fromStdString(container_->notifier(remoteConfigStateProvider).getString("update_message"));
    });
    MinVersionWallView next{visible, message};
    if (next == wall_) return;
    wall_ = std::move(next);
    emit wallChanged();
  };
  subscriptions_.push_back(container_->listen(
      versionControllerStateProvider, [apply](const auto&, const VersionControllerState& next) { apply(next); }, true));
  // The message can change while the verdict stays the same.
  subscriptions_.push_back(container_->listen(remoteConfigStateProvider, [this, apply](const auto&, const auto&) {
    apply(container_->read(versionControllerStateProvider));
  }));
}

void FlowEntryModel::mainWindowBuilt() {
  if (container_) guardedCall("main window", [this] { container_->read(autoUpdateControllerProvider); });
}

}  // namespace vorlane

#include "moc_flow_entry_model.cpp"
