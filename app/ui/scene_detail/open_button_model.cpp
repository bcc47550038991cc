/*
 * Decides what a scene page's Open button shows and starts Blender when it is pressed. Nothing is
 * followed until QML has finished setting the properties; then follow() subscribes to the Blender,
 * plugin, version and opening-flag providers, and their callbacks lead to publish(), which
 * recomputes the control from the state of that moment. A coroutine looks for the blend file on
 * the side and feeds its answer into the same decision. open() raises an opening flag keyed by the
 * scene's uid, and launchPrepared() lowers it once the attempt is over. The coroutines can outlive
 * the model, so they test a guard before touching it.
 */
#include "app/ui/scene_detail/open_button_model.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

#include "app/state/blender_executable/blender_executable_controller.h"
#include "app/state/blender_executable/vorlane_link_plugin/vorlane_link_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/composables/dep_folders.h"
#include "app/state/http_connection/plugin_controller.h"
#include "app/state/scene_detail/scene_detail_providers.h"
#include "app/storage/dep_files.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/ui/scene_detail/scene_detail_tables.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"
#include "app/utils/path_helpers.h"

namespace vorlane {

namespace open_button {
namespace {

Logger& log() { return Logger::get("open_button"); }

// The scene's blend file, only when it is a plain file inside the scene folder: a link that
// leads elsewhere is not handed to Blender.
std::optional<QString> blendInside(const QString& folder) {
  const QString blend = sceneBlendLocator(folder);
  const QFileInfo info(blend);
  // isFile() follows links, so a link to a regular file would pass without the separate
  // isSymLink() test.
  if (!info.exists() || info.isSymLink() || !info.isFile()) return std::nullopt;
  const QString root = QFileInfo(folder).canonicalFilePath();
  const QString real = info.canonicalFilePath();
  // canonicalFilePath() is empty for a folder that does not exist, and an empty root would leave
  // "/" as the prefix, which fits any absolute Unix path. The slash keeps siblings out: with root
  // /s/abc, the file /s/abcd/x.blend starts with the root but not with /s/abc/.
  if (root.isEmpty() || !real.startsWith(root + QLatin1Char('/'))) return std::nullopt;
  return blend;
}

OpenButtonModel::Control controlOf(scenes::OpenControl c) {
  using Control = OpenButtonModel::Control;
  // There is no default label, so a compiler can warn when a new scenes::OpenControl value lacks a
  // case; a value without one ends as Nothing.
  switch (c) {
    case scenes::OpenControl::invalidBlenderVersion:
      return Control::InvalidBlenderVersion;
    case scenes::OpenControl::pluginNotInitialised:
      return Control::PluginNotInitialised;
    case scenes::OpenControl::opening:
      return Control::Opening;
    case scenes::OpenControl::opened:
      return Control::Opened;
    case scenes::OpenControl::open:
      return Control::Open;
    case scenes::OpenControl::nothing:
      break;
  }
  return Control::Nothing;
}

}  // namespace
}  // namespace open_button

OpenButtonModel::OpenButtonModel(QObject* parent) : OpenButtonKinds(parent) {}
OpenButtonModel::~OpenButtonModel() = default;

// Subscribing waits for componentComplete(), because the ids that key the providers are set by QML
// before that.
void OpenButtonModel::attach(state::Container&) {}

void OpenButtonModel::componentComplete() {
  started_ = true;
  follow();
  publish();
}

// An unchanged id returns early, which spares a new round of subscriptions and another blend
// check. Before completion the value is only stored.
void OpenButtonModel::setComposableId(qint64 id) {
  if (composableId_ == id) return;
  composableId_ = id;
  if (started_) follow();
  emit inputChanged();
  publish();
}

void OpenButtonModel::setComposableUid(const QString& uid) {
  if (composableUid_ == uid) return;
  composableUid_ = uid;
  if (started_) follow();
  emit inputChanged();
  publish();
}

void OpenButtonModel::setVersionId(qint64 id) {
  if (versionId_ == id) return;
  versionId_ = id;
  if (started_) follow();
  emit inputChanged();
  publish();
}

void OpenButtonModel::follow() {
  if (!container_) return;
  state::Container& c = *container_;
  const auto again = [this](const auto&, const auto&) { publish(); };
  blender_ = c.listen(blenderExecutableControllerProvider, again);
  plugin_ = c.listen(pluginControllerProvider,
                     [this](const PluginState& previous, const PluginState& next) { onPluginChanged(previous, next); });
  version_ = c.listen(composableVersionStateControllerProvider(versionId_), [this](const auto&, const auto&) {
    checkBlendFile();
    publish();
  });
  const std::string uid = composableUid_.toStdString();
  // The opening flag is keyed by uid alone, so a change of version keeps the subscription. On the
  // first call both strings may be empty and equal; active() is what makes it subscribe then.
  if (uid != openingUid_ || !opening_.active()) {
    openingUid_ = uid;
    opening_ = c.listen(isOpeningCheckProvider(uid), again);
  }
  checkBlendFile();
}

void OpenButtonModel::onPluginChanged(const PluginState& previous, const PluginState& next) {
  const PluginStateInitialised* now = next.initialisedOrNull();
  if (now && now->error) {
    const PluginStateInitialised* before = previous.initialisedOrNull();
    // An error is new when the previous state had none or had one with another timestamp.
    // toastedErrorAt_ covers the remaining case: an error stamped 5000000 that vanishes and comes
    // back with the same stamp looks fresh here, yet equals the remembered value and stays quiet.
    const bool fresh = !before || !before->error || before->error->timestamp != now->error->timestamp;
    const std::int64_t at = now->error->timestamp.micros();
    if (fresh && toastedErrorAt_ != at && context_) {
      toastedErrorAt_ = at;
      showProviderErrorMessageDialog(context_, QString::fromStdString(now->error->message),
                                     QString::fromStdString(now->error->pluginLogPath.value_or(std::string())));
    }
  }
  publish();
}

void OpenButtonModel::checkBlendFile() {
  if (!container_ || composableUid_.isEmpty()) return;
  // Starting a check makes the one before it stale, so when two overlap, only the answer of the
  // later one is stored.
  launch(checkBlendFileOf(this, checks_.begin(guard()), container_, composableUid_.toStdString()),
         "open button: blend check");
}

// Static, with its arguments held by value in the coroutine frame, so nothing is read through the
// model until the guard has been tested. The folders are taken from the container before the first
// suspension.
QCoro::Task<> OpenButtonModel::checkBlendFileOf(OpenButtonModel* self, state::WorkGuard check,
                                                state::Container* container, std::string uid) {
  DepFiles::Folders folders = depFoldersOf(*container);
  std::optional<QString> folder;
  try {
    folder = co_await DepFiles::getBlendSceneFolderByComposableUid(std::move(uid), std::move(folders));
  } catch (const std::exception& e) {
    open_button::log().fine(std::string("no scene folder: ") + e.what());
  }
  if (check.stale()) co_return;
  // A failed lookup leaves the folder empty and so counts as "no blend file": blendExists_ becomes
  // false, which is distinct from the unset value it has before any answer.
  const std::optional<QString> blend = folder ? open_button::blendInside(*folder) : std::nullopt;
  self->blendExists_ = blend.has_value();
  self->blendFile_ = blend.value_or(QString());
  self->publish();
}

// Reads the providers afresh instead of using the published snapshot, so open() can call it to
// test the present state. blendExists_ goes in as an optional, which lets the decision tell "not
// checked yet" from "missing".
OpenButtonModel::Control OpenButtonModel::control() const {
  if (!container_) return Control::Nothing;
  const BlenderExecutableState& blender = container_->read(blenderExecutableControllerProvider);
  const PluginState& plugin = container_->read(pluginControllerProvider);
  const bool opening = !openingUid_.empty() && container_->read(isOpeningCheckProvider(openingUid_));
  const ComposableVersionState& version = container_->read(composableVersionStateControllerProvider(versionId_));
  return open_button::controlOf(scenes::decideOpen({blender, plugin, composableId_, opening, version, blendExists_}));
}

void OpenButtonModel::publish() {
  if (replaceSnapshot(state_, OpenButtonView{control()})) emit stateChanged();
}

void OpenButtonModel::explainInvalidVersion() {
  if (!context_ || !container_) return;
  showErrorMessageDialog(context_,
                         scenes::invalidBlenderVersionText(container_->read(blenderExecutableControllerProvider)),
                         QStringLiteral("Invalid Blender Version"));
}

void OpenButtonModel::open() {
  // Decided again at the press, since the state may have moved on after the button was drawn.
  if (!container_ || control() != Control::Open) return;
  const blender_executable_state::Found* found = container_->read(blenderExecutableControllerProvider).found();
  if (!found) return;
  open_button::log().info("refreshLinkPluginInstalled...");
  // control() hands this flag to the decision, so it goes up before the task starts. From here
  // launchPrepared() has to lower it.
  container_->notifier(isOpeningCheckProvider(openingUid_)).set(true);
  launch(launchPrepared(this, guard(), container_, composableId_, openingUid_, blendFile_,
                        QString::fromStdString(found->executablePath)),
         "open button: launch");
}

// Works on copies of the uid, file and executable taken at the press, so a later change of the
// page's scene does not redirect a launch under way.
QCoro::Task<> OpenButtonModel::launchPrepared(OpenButtonModel* self, state::WorkGuard alive,
                                              state::Container* container, std::int64_t composableId, std::string uid,
                                              QString blendFile, QString executable) {
  // Keeps the flag's holder while the launch is prepared, even when the page closes meanwhile.
  state::Subscription keep = container->keepHeld(isOpeningCheckProvider(uid));
  std::exception_ptr failure;
  try {
    QCoro::Task<std::optional<SemVer>> refresh =
        container->notifier(vorlaneLinkPluginControllerProvider).refreshLinkPluginInstalled();
    co_await std::move(refresh);
  } catch (...) {
    // Stored rather than handled here, because C++ forbids co_await inside a catch block and the
    // flag must still be lowered before the error travels on.
    failure = std::current_exception();
  }
  // If the page has gone during the refresh, Blender is not started, but the flag is still reset
  // below.
  if (!failure && !alive.expired()) {
    open_button::log().info("opening blender scene...");
    open_button::log().info("opening blender scene after extract");
    try {
      container->notifier(pluginControllerProvider).openBlenderScene(blendFile, executable, composableId);
    } catch (const std::exception& e) {
      // The guard is tested again after the call, before self is dereferenced for the dialog.
      if (!alive.expired() && self->context_)
        showErrorMessageDialog(self->context_, QString::fromUtf8(e.what()), QStringLiteral("Failed to open scene"));
    }
  }
  container->notifier(isOpeningCheckProvider(uid)).set(false);
  // `keep` is still in scope here, so the flag's holder stays for one more turn after the reset.
  co_await nextLoopTurn();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vorlane

#include "moc_open_button_model.cpp"
