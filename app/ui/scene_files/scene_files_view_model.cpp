/*
 * Builds the list of files belonging to a Blender scene and opens one of them, or its folder, in
 * the system. The view model listens to the version and to the folder lookup for the current ids;
 * a change in either rebuilds the cards from both. The last folder found is kept between rebuilds,
 * so paths survive a lookup that has no value for a while. Opening refers to a card by its index
 * and passes through a check that the path stays in the scene folder.
 */
#include "app/ui/scene_files/scene_files_view_model.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <exception>
#include <functional>

#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/platform/url_opener_provider.h"
#include "app/state/scene_detail/blend_folder_exists.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/utils/logging.h"
#include "app/utils/path_helpers.h"

namespace vorlane {

namespace scene_files_view {
namespace {

Logger& log() { return Logger::get("scene_files_view"); }

const QString kFolderNotFound = QStringLiteral("Scene folder not found");
const QString kInvalidChecksum = QStringLiteral("The file's checksum is not a valid MD5");

// A file is named by the hex of its MD5: only a checksum that is Base64 of 16 bytes names one.
bool fileChecksumValid(const std::string& checksum) {
  // An exception while decoding counts as an invalid checksum, so one bad value marks its own card
  // instead of escaping from the whole rebuild.
  try {
    return base64ToHex(QString::fromStdString(checksum)).size() == 32;
  } catch (const std::exception&) {
    return false;
  }
}

// A null `checksum` means the file is not named by one. The folder's path and its presence on disk
// are separate inputs: a card can carry both a path and the "not found" error.
SceneFileCard fileCard(std::string key, QString title, QString description, bool folderFound,
                       const std::optional<QString>& folder, const std::string* checksum,
                       const std::function<QString(const QString&)>& locate) {
  SceneFileCard card{std::move(key), std::move(title), std::move(description), std::nullopt, std::nullopt};
  if (!folderFound) card.errorText = kFolderNotFound;
  // Must come before `locate`, which builds the file name from this checksum. The error replaces a
  // "not found" one, and the card stays without a file.
  if (checksum && !fileChecksumValid(*checksum)) {
    log().warning("no file name for " + card.key + ": invalid checksum");
    card.errorText = kInvalidChecksum;
    return card;
  }
  if (folder) card.file = locate(*folder);
  return card;
}

}  // namespace
}  // namespace scene_files_view

std::vector<SceneFileCard> sceneFileCards(const ComposableVersion* version, const std::optional<QString>& folder,
                                          bool folderFound) {
  if (!version) return {};
  const auto* scene = version->composableType.as<SceneComposableType>();
  if (!scene || !scene->sceneType.as<BlenderSceneType>()) return {};
  std::vector<SceneFileCard> cards;
  cards.push_back(scene_files_view::fileCard("blend", QStringLiteral("Blender Scene"),
                                             QStringLiteral("The .blend representation of your scene."), folderFound,
                                             folder, nullptr, [](const QString& f) { return sceneBlendLocator(f); }));
  // The lambda holds a raw pointer into `version`. That works because fileCard calls it at once
  // and does not store it.
  if (const ARSkyArtifact* hdr = version->hdrArtifact()) {
    cards.push_back(scene_files_view::fileCard(
        "hdri", QStringLiteral("HDRI"), QStringLiteral("The 360° HDRI representation of your scene lighting."),
        folderFound, folder, &hdr->checksum, [hdr](const QString& f) { return hdr->blendSceneFilePath(f); }));
  }
  if (const ComposableEnvironmentScan* scan = version->environmentScan()) {
    cards.push_back(scene_files_view::fileCard(
        "scan", QStringLiteral("Environment Scan"), QStringLiteral("The Lidar mesh capture of your scene geometry."),
        folderFound, folder, &scan->meshChecksum, [scan](const QString& f) { return scan->blendScenePath(f); }));
  }
  return cards;
}

// Checks twice: first the cleaned text of the paths, then the real paths with links resolved.
bool sceneFileInsideFolder(const QString& target, const QString& folder) {
  const QString lexicalRoot = QDir::cleanPath(folder);
  const QString path = QDir::cleanPath(target);
  // The added slash keeps a sibling out: "/s/ab" begins with "/s/a" but not with "/s/a/". The
  // folder itself is accepted, which openFolder relies on.
  if (path != lexicalRoot && !path.startsWith(lexicalRoot + QLatin1Char('/'))) return false;
  const QString root = QFileInfo(folder).canonicalFilePath();
  // Without the folder on disk nothing below it can lead elsewhere.
  if (root.isEmpty()) return true;
  // Climbs from the target to the deepest part that exists. With folder "/s/a" and only "/s/a/x"
  // on disk, "/s/a/x/y.blend" is judged by "/s/a/x". The text check above guarantees that the
  // climb reaches the folder.
  QString probe = path;
  while (probe != lexicalRoot) {
    const QFileInfo info(probe);
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to stop
    // there. Its canonical path is then empty and the target is refused.
    if (info.exists() || info.isSymLink()) break;
    probe = info.path();
  }
  const QString real = QFileInfo(probe).canonicalFilePath();
  return !real.isEmpty() && (real == root || real.startsWith(root + QLatin1Char('/')));
}

SceneFilesViewModel::SceneFilesViewModel(QObject* parent) : ContainerViewModel(parent) {}
SceneFilesViewModel::~SceneFilesViewModel() = default;

void SceneFilesViewModel::attach(state::Container&) {}

// Setters that ran earlier only stored their values, so the first subscription is made once, with
// both ids in place.
void SceneFilesViewModel::componentComplete() {
  started_ = true;
  follow();
}

void SceneFilesViewModel::setComposableUid(const QString& uid) {
  if (composableUid_ == uid) return;
  composableUid_ = uid;
  // Runs before the signal, so handlers of the change already see cards for the new uid.
  if (started_) follow();
  emit composableUidChanged();
}

void SceneFilesViewModel::setVersionIdNumber(double id) {
  const auto next = qml_id::fromQmlOrNone(id);
  if (versionId_ == next) return;
  versionId_ = next;
  if (started_) follow();
  emit versionIdChanged();
}

// Replaces both subscriptions with ones for the current ids. The remembered folder is dropped
// first, or the new scene's cards could point into the previous scene's folder.
void SceneFilesViewModel::follow() {
  if (!container_) return;
  state::Container& c = *container_;
  lastFolder_.reset();
  version_ =
      c.listen(composableVersionStateControllerProvider(versionId_), [this](const auto&, const auto&) { rebuild(); });
  // An id of 0 stands for no version, and the folder key expresses that as an empty optional.
  const std::optional<std::int64_t> id = versionId_ != 0 ? std::optional(versionId_) : std::nullopt;
  folder_ = c.listen(blendFolderExistsProvider(BlendFolderKey{composableUid_.toStdString(), id}),
                     [this](const auto&, const auto&) { rebuild(); });
  rebuild();
}

void SceneFilesViewModel::rebuild() {
  if (!container_) return;
  state::Container& c = *container_;
  scene_files_view::log().info("Building SceneFilesView(composableUid: " + composableUid_.toStdString() +
                               ", versionId: " + std::to_string(versionId_) + ")");
  // The key must be built as in follow(), so that this reads the same lookup that is being
  // listened to.
  const std::optional<std::int64_t> id = versionId_ != 0 ? std::optional(versionId_) : std::nullopt;
  const AsyncValue<BlendFolderExists>& lookup =
      c.read(blendFolderExistsProvider(BlendFolderKey{composableUid_.toStdString(), id}));
  const BlendFolderExists* found = lookup.valueOrNull();
  // Without a value the earlier folder stays in use.
  if (found) lastFolder_ = found->folder;
  const ComposableVersion* version = c.read(composableVersionStateControllerProvider(versionId_)).data();
  const std::vector<SceneFileCard> cards = sceneFileCards(version, lastFolder_, found && found->exists);
  if (replaceSnapshot(state_, SceneFileCardsView{QList<SceneFileCard>(cards.begin(), cards.end())}))
    emit stateChanged();
}

// The check runs at the moment of opening, since links on disk may have changed after the cards
// were built. Callers must have tested container_. False means either refused or not opened by the
// system.
bool SceneFilesViewModel::openTarget(const QString& target, const QString& folder) {
  if (!sceneFileInsideFolder(target, folder)) {
    scene_files_view::log().warning("not opened: the file leads outside its scene folder");
    return false;
  }
  return container_->read(urlOpenerProvider)->openUrl(QUrl::fromLocalFile(target));
}

void SceneFilesViewModel::open(int index, QQuickItem* context) {
  // The index comes from QML and may be stale after a rebuild, so it is checked against the
  // present cards.
  if (!container_ || index < 0 || index >= state_.cards.size()) return;
  const SceneFileCard& card = state_.cards[index];
  if (!card.file || !lastFolder_) return;
  // Copied because `card` refers into state_, which a rebuild replaces.
  const QString file = *card.file;
  if (!openTarget(file, *lastFolder_) && context) {
    showErrorMessageDialog(context, QStringLiteral("Unable to open file ") + file,
                           QStringLiteral("Error opening file"));
  }
}

void SceneFilesViewModel::openFolder(int index, QQuickItem* context) {
  if (!container_ || index < 0 || index >= state_.cards.size()) return;
  const SceneFileCard& card = state_.cards[index];
  if (!card.file || !lastFolder_) return;
  // For a file directly in the scene folder this is the scene folder itself.
  const QString parent = QFileInfo(*card.file).path();
  if (!openTarget(parent, *lastFolder_) && context) {
    showErrorMessageDialog(context, QStringLiteral("Unable to open folder ") + parent,
                           QStringLiteral("Error opening folder"));
  }
}

}  // namespace vorlane

#include "moc_scene_files_view_model.cpp"
