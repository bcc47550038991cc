/*
 * Turns states held in the container into what the root view shows: the app flow picks a page,
 * while the version verdict and the remote message make up the wall. Attaching sets up the menu
 * and both followers straight away, while the sign-in is followed after a frame when there is a
 * main window. A page switch has two steps: `wanted_` records the flow asked for, and `flow_`
 * takes that value once the page has stopped loading. Until then the previous page stays up. The
 * listeners capture this model, and their subscriptions are kept together in `subscriptions_`.
 */
#include "app/ui/flow/flow_entry_model.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <chrono>
#include <memory>

#include "app/platform/native_menu.h"
#include "app/platform/native_updater.h"
#include "app/state/flow/app_flow_controller.h"
#include "app/state/kept_holders/kept_holders.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/native_menu_provider.h"
#include "app/state/platform/native_updater_provider.h"
#include "app/state/platform/window_manager_provider.h"
#include "app/state/remote_config/remote_config_controller.h"
#include "app/state/updater/auto_updater_controller.h"
#include "app/state/version/version_controller.h"
#include "app/ui/common/view_models/after_frame.h"
#include "app/ui/common/view_models/qml_module_types.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace flow_entry {
namespace {
Logger& log() { return Logger::get("flow_entry"); }
}  // namespace
}  // namespace flow_entry

FlowEntryModel::FlowEntryModel(QObject* parent) : ContainerViewModel(parent) {}

void FlowEntryModel::attach(state::Container& container) {
  // Following the sign-in builds it, and its restore starts with the keyring, whose library loads
  // and sets up on this thread: the landing, shown until the sign-in is known, is drawn first, and
  // so are the kept holders (kept_holders.h). The restore's first keyring call, queued as the
  // sign-in is followed, goes ahead of them. Without a main window, at once.
  auto start = [this] {
    container_->notifier(appFlowProvider).followSignIn();
    onLaterTurn(this, [this] {
      for (state::Subscription& s : keepHolders(*container_)) subscriptions_.push_back(std::move(s));
    });
  };
  if (auto* window = qobject_cast<QQuickWindow*>(container.read(mainWindowProvider).data())) {
    afterNextFrame(window, this, start, container.read(delayProvider), std::chrono::seconds(1));
  } else {
    start();
  }
  installMenu();
  followFlow();
  followWall();
}

FlowEntryModel::~FlowEntryModel() = default;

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

// The result says whether a check was started, not whether an update was found: it is false before
// a container is attached and true as soon as the task is launched.
bool FlowEntryModel::checkForUpdates() {
  if (!container_) return false;
  launch(container_->read(nativeUpdaterProvider)->checkForUpdates(false), "check for updates");
  return true;
}

void FlowEntryModel::followFlow() {
  auto apply = [this](const AppFlow& flow) {
    flow_entry::log().fine("Building FlowEntry");
    // Kinds other than `auth` and `flatland` fall through to the landing, so a new kind shows the
    // landing until it gets a branch here.
    const Flow next = flow.kind == AppFlow::Kind::auth       ? Flow::Auth
                      : flow.kind == AppFlow::Kind::flatland ? Flow::Flatland
                                                             : Flow::Landing;
    // The main window's page loads while the flow waits to switch to it.
    if (flow.mainWindowComing) load(Flow::Flatland);
    show(next);
  };
  subscriptions_.push_back(container_->listen(
      appFlowProvider, [apply](const AppFlow&, const AppFlow& next) { apply(next); }, true));
}

// Null has two meanings here: the landing, which has no component, or a page that has not been
// asked for yet.
QQmlComponent* FlowEntryModel::pageOf(Flow flow) const {
  return flow == Flow::Auth ? signInPage_ : flow == Flow::Flatland ? mainWindowPage_ : nullptr;
}

QQmlComponent* FlowEntryModel::page() const { return pageOf(flow_); }

QQmlComponent* FlowEntryModel::load(Flow flow) {
  // A component is made once per flow and then reused whatever its status, so a page that failed
  // to load is not tried again.
  if (flow == Flow::Landing || pageOf(flow)) return pageOf(flow);
  QQmlEngine* engine = qmlEngine(this);
  // Nothing is stored when there is no engine, so a later call can still create the component.
  if (!engine) return nullptr;
  const bool signIn = flow == Flow::Auth;
  // Parented to the model, which therefore deletes it. The pointer is stored before the load
  // starts because the status handler finds its page through `pageOf`.
  auto* component = new QQmlComponent(engine, this);
  (signIn ? signInPage_ : mainWindowPage_) = component;
  // Ready and Error both end the wait and go on to `show`, but only for the page still wanted. If
  // the flow went from Auth back to Landing in the meantime, `pageOf(wanted_)` is null, differs
  // from this component, and the late page is ignored.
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
  // Recorded before the load, so that a status change arriving during or after `load` is compared
  // with the newest request. A newer request simply replaces an older one that is still waiting.
  wanted_ = next;
  // The page shown stays until the next one can take its place at once.
  if (QQmlComponent* page = load(next); page && page->isLoading()) return;
  // Also covers a status handler that has already made the switch from inside `load`: the flow is
  // then equal and `flowChanged` is not emitted twice.
  if (next == flow_) return;
  flow_ = next;
  emit flowChanged();
}

void FlowEntryModel::followWall() {
  auto apply = [this](const VersionControllerState& s) {
    const bool visible = s.kind == VersionControllerState::Kind::unSupportedVersion;
    // Starts empty and is filled only once the lookup returns. It is looked up even while the wall
    // is hidden, so the text is in place when the wall appears.
    QString message;
    guardedCall("update message", [&] {
      message = QString::fromStdString(container_->notifier(remoteConfigStateProvider).getString("update_message"));
    });
    MinVersionWallView next{visible, message};
    // Both listeners below end here, and the remote configuration can change in ways that do not
    // touch the wall. Comparing the whole value keeps such changes from reaching the view.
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
  // The value read is dropped: the read is made for what it sets off.
  if (container_) guardedCall("main window", [this] { container_->read(autoUpdateControllerProvider); });
}

}  // namespace vorlane

#include "moc_flow_entry_model.cpp"
