/*
 * Turns the state of the upload and update controllers into flat view snapshots for three pages
 * (new asset, thumbnail update, source update) and turns page actions back into controller calls.
 * Each attach subscribes an `of` function that rebuilds the snapshot from the controller's state,
 * and many actions test that snapshot before they act. Pickers run as coroutines that check a
 * guard after the wait, since the page can be gone by then. The two update pages also listen to
 * their controller and react to its states with the next upload step, a shake or a delayed close.
 */
#include "app/ui/asset_pages/asset_page_models.h"

#include <QFileInfo>

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "app/state/asset_upload/asset_upload_controller.h"
#include "app/state/asset_upload/asset_upload_dialog_controller.h"
#include "app/state/asset_upload/image_update_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/platform/file_picker_provider.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/utils/async.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace asset_pages {
namespace {

Logger& log() { return Logger::get("asset_pages"); }

// Drops arrive as file URLs, pickers and tests give plain paths.
QString localPath(const QString& pathOrUrl) {
  const QUrl url(pathOrUrl);
  if (url.isLocalFile()) return url.toLocalFile();
  return pathOrUrl;
}

QUrl fileUrl(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); }

QString baseName(const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName(); }

// Calls the lambda with the active alternative and reads that type's static kName; remove_cvref_t
// strips the const reference so that the constant can be named. assetPageKindIcon compares these
// names as text, so a changed kName loses its icon.
template <typename U>
QString variantName(const U& u) {
  return u.match([](const auto& a) { return QString::fromLatin1(std::remove_cvref_t<decltype(a)>::kName); });
}

QString srcKindName(const AssetSrcUploadFileType& t) { return variantName(t); }
QString uploadKindName(const AssetUploadFileType& t) { return variantName(t); }

// Built once on first use. The picker coroutines copy the list before moving it into the picker,
// so the shared one stays whole.
const QStringList& modelFilters() {
  static const QStringList filters{QStringLiteral("3D models (*.blend *.glb *.usdz *.zip)")};
  return filters;
}
const QStringList& pngFilters() {
  static const QStringList filters{QStringLiteral("PNG images (*.png)")};
  return filters;
}

// A borrowed pointer into the provider's state, null while no version is loaded. Copy the version
// before any co_await, as runUpdate does.
const ComposableVersion* versionOf(state::Container& c, std::int64_t versionId) {
  return c.read(composableVersionStateControllerProvider(versionId)).data();
}

// The page holds the version it updates, loading it when no one has yet.
state::Subscription holdAssetPageVersion(state::Container& c, std::int64_t versionId) {
  // The hold is taken before the load starts, so the load works on a state that this page already
  // keeps alive.
  state::Subscription sub = c.keepHeld(composableVersionStateControllerProvider(versionId));
  // A version that is already there is used as it is; only an empty provider is told to load.
  if (!versionOf(c, versionId)) {
    c.notifier(composableVersionStateControllerProvider(versionId)).load(LoadBehaviour::cacheFirstNetworkFallback());
  }
  return sub;
}

}  // namespace
}  // namespace asset_pages

// An unrecognised file name gives an empty string, for which assetPageKindIcon in turn gives no
// icon.
QString assetPageKindOf(const QString& path) {
  const std::optional<AssetUploadFileType> t = AssetUploadFileType::fromFileName(path.toStdString());
  return t ? asset_pages::uploadKindName(*t) : QString();
}

// Both Blender forms, the plain file and the zip, share one icon. The comparison is exact, and an
// empty or unknown kind gives an empty string.
QString assetPageKindIcon(const QString& kind) {
  if (kind == QLatin1String("glb")) return QStringLiteral("assets/icons/asset_upload/gltf.png");
  if (kind == QLatin1String("usdz")) return QStringLiteral("assets/icons/asset_upload/usdz.png");
  if (kind == QLatin1String("blender") || kind == QLatin1String("blendZip")) {
    return QStringLiteral("assets/icons/asset_upload/blender.png");
  }
  return {};
}

// ---------------------------------------------------------------------------------------------

NewAssetPageModel::NewAssetPageModel(QObject* parent) : NewAssetPageKinds(parent) {}

NewAssetPageModel::~NewAssetPageModel() {
  // Leaving the page in any way stops its uploads; a created form is the opener's to reset.
  if (!container_) return;
  const AssetUploadDialogFormState& form = container_->read(assetUploadDialogProvider);
  if (!form.composableCreationState.is<composable_creation_state::CreatedComposable>()) {
    container_->notifier(assetUploadDialogProvider).resetState();
  }
}

void NewAssetPageModel::attach(state::Container& c) {
  // The lambda reads done_ anew for each form state. A change of done_ alone does not run it,
  // which is why finish rebuilds the snapshot by hand.
  formSub_ = followSnapshot(
      c, assetUploadDialogProvider, state_, [this](const auto& form) { return NewAssetPageView::of(form, done_); },
      [this] { emit stateChanged(); });
}

// Starts from a default view and overwrites only what the form calls for, so a state not named
// here leaves the defaults standing.
NewAssetPageView NewAssetPageView::of(const AssetUploadDialogFormState& form, bool done) {
  using SrcState = NewAssetPageKinds::SrcState;
  using ThumbnailState = NewAssetPageKinds::ThumbnailState;
  NewAssetPageView v;
  const AssetSrcUploadState& src = form.assetSrcUploadState;
  // Generic, so that it takes each of the three source states that carry a file path and a file
  // type.
  const auto shows = [&v](const auto& a) {
    v.srcFileName = asset_pages::baseName(a.srcFilePath);
    v.srcIcon = assetPageKindIcon(asset_pages::srcKindName(a.srcFileType));
  };
  if (const auto* a = src.as<asset_src_state::AssetSrcUploading>()) {
    v.srcState = SrcState::Uploading;
    v.srcProgress = a->progress;
    shows(*a);
  } else if (const auto* a = src.as<asset_src_state::AssetSrcUploadComplete>()) {
    v.srcState = SrcState::Complete;
    shows(*a);
  } else if (const auto* a = src.as<asset_src_state::AssetSrcLoaded>()) {
    // A loaded file with an error sets srcError and leaves srcState at its default, but its name
    // and icon are still shown beside the error.
    if (a->error) v.srcError = QString::fromStdString(a->error->message());
    else v.srcState = SrcState::Loaded;
    shows(*a);
  }
  v.thumbnailEnabled = form.thumbnailEnabled;
  const ImageUploadState& thumbnail = form.thumbnailUploadState;
  v.thumbnailState = variantKind<ThumbnailState, ThumbnailState::UploadComplete>(thumbnail);
  // Three states carry the local image and each needs its own typed test. At most one of them
  // matches; in the other states the URL keeps its default.
  if (const auto* a = thumbnail.as<image_upload_state::FileLoaded>())
    v.thumbnailUrl = asset_pages::fileUrl(a->thumbnailFilePath);
  if (const auto* a = thumbnail.as<image_upload_state::Uploading>())
    v.thumbnailUrl = asset_pages::fileUrl(a->thumbnailFilePath);
  if (const auto* a = thumbnail.as<image_upload_state::UploadComplete>())
    v.thumbnailUrl = asset_pages::fileUrl(a->thumbnailFilePath);
  if (form.backgroundHex) v.backgroundHex = QString::fromStdString(*form.backgroundHex);
  const ComposableCreationState& creation = form.composableCreationState;
  v.creating = creation.is<composable_creation_state::CreatingComposable>();
  // A creation that is under way refuses another one. After a successful creation the state still
  // passes this test, so it is done that keeps the button off: with done true, createEnabled is
  // false whatever the form says.
  const bool stateAllows = creation.is<composable_creation_state::WaitingForComposableCreation>() ||
                           creation.is<composable_creation_state::CreatedComposable>();
  // The form's own rule leaves the description out: a press without one says it is needed.
  v.createEnabled = !done && stateAllows && form.canCreate();
  return v;
}

// Takes dropped and picked files alike. The file name alone decides the kind here, the content is
// not opened; an unknown kind is logged and shown in a dialog, and the form stays as it was.
void NewAssetPageModel::loadModel(const QString& pathOrUrl, QQuickItem* context) {
  if (!container_ || done_) return;
  const QString path = asset_pages::localPath(pathOrUrl);
  const std::optional<AssetUploadFileType> kind = AssetUploadFileType::fromFileName(path.toStdString());
  if (!kind) {
    asset_pages::log().severe(redactForLog("invalid file " + path.toStdString()));
    showErrorMessageDialog(context, QStringLiteral("Unsupported file: ") + QFileInfo(path).fileName(),
                           QStringLiteral("Invalid File"));
    return;
  }
  // The form has a source type of its own, apart from the upload type. There is no catch-all
  // lambda, so each upload kind needs its own mapping here.
  const AssetSrcUploadFileType srcType =
      kind->match([](const asset_upload_file_type::Glb&) { return AssetSrcUploadFileType::glb(); },
                  [](const asset_upload_file_type::Blender&) { return AssetSrcUploadFileType::blender(); },
                  [](const asset_upload_file_type::BlendZip&) { return AssetSrcUploadFileType::blendZip(); },
                  [](const asset_upload_file_type::Usdz&) { return AssetSrcUploadFileType::usdz(); });
  // The last argument is the error. Being empty, it makes NewAssetPageView::of show
  // SrcState::Loaded rather than an error text.
  container_->notifier(assetUploadDialogProvider)
      .updateAssetState(AssetSrcUploadState::assetSrcLoaded(path.toStdString(), srcType, std::nullopt));
}

// Refused while a source is uploading. The context item travels as a QPointer because it may be
// deleted while the picker is open, and the pointer then reads null instead of dangling.
void NewAssetPageModel::pickModel(QQuickItem* context) {
  if (!container_ || state_.srcState == SrcState::Uploading) return;
  launch(runPickModel(this, guard(), QPointer<QQuickItem>(context)), "new asset: pick model");
}

// Static, with the model passed as self: the model may be destroyed while the picker is open, so
// after the wait the guard has to be checked before self is touched.
QCoro::Task<> NewAssetPageModel::runPickModel(NewAssetPageModel* self, state::WorkGuard alive,
                                              QPointer<QQuickItem> context) {
  // The local shared_ptr keeps the picker alive across the wait, even if the container lets go of
  // it.
  std::shared_ptr<FilePicker> picker = self->container_->read(filePickerProvider);
  QString title = QStringLiteral("Choose a 3D model to upload");
  QStringList filters = asset_pages::modelFilters();
  const std::optional<QString> picked = co_await picker->pickFile(std::move(title), std::move(filters));
  // A picker that answers without a path ends here silently, with no dialog and no change to the
  // form.
  if (alive.expired() || !picked) co_return;
  self->loadModel(*picked, context);
}

void NewAssetPageModel::deleteModel() {
  if (!container_) return;
  asset_pages::log().info("deleting upload");
  container_->notifier(assetUploadDialogProvider).cancelAssetUpload();
}

void NewAssetPageModel::updateName(const QString& text) {
  if (container_) container_->notifier(assetUploadDialogProvider).updateName(text.toStdString());
}

void NewAssetPageModel::updateDescription(const QString& text) {
  if (container_) container_->notifier(assetUploadDialogProvider).updateDescription(text.toStdString());
}

void NewAssetPageModel::setThumbnailEnabled(bool enabled) {
  if (container_) container_->notifier(assetUploadDialogProvider).setThumbnailEnabled(enabled);
}

void NewAssetPageModel::chooseThumbnail(const QString& pathOrUrl, QQuickItem* context) {
  if (!container_ || done_) return;
  const QString path = asset_pages::localPath(pathOrUrl);
  // Checked for drops and picks alike, so the picker's own filter is not the only thing keeping
  // other formats out.
  if (assetFileExtension(path.toStdString()) != ".png") {
    showErrorMessageDialog(context, QStringLiteral("Unsupported file: ") + QFileInfo(path).fileName(),
                           QStringLiteral("Invalid File"));
    return;
  }
  // begin opens a new turn and makes the former one stale. If image A is still having its colour
  // worked out when B is chosen, A stops at the check in runThumbnail and only B is uploaded.
  launch(runThumbnail(this, thumbnails_.begin(guard()), QPointer<QQuickItem>(context), path), "new asset: thumbnail");
}

// Works out the background colour first and uploads afterwards. An image whose palette fails is
// therefore never uploaded, and the form keeps the thumbnail state it had.
QCoro::Task<> NewAssetPageModel::runThumbnail(NewAssetPageModel* self, state::WorkGuard turn,
                                              QPointer<QQuickItem> context, QString path) {
  std::string hex;
  try {
    hex = co_await thumbnailBackgroundHexAsync(path.toStdString());
  } catch (const std::exception& e) {
    asset_pages::log().severe(redactForLog(std::string("palette failed: ") + e.what()));
    // Nothing in this handler touches self, which may be gone by now; the guard only decides
    // whether a dialog is still wanted.
    if (!turn.expired())
      showErrorMessageDialog(context, QStringLiteral("Failed to calculate palette for Thumbnail"),
                             QStringLiteral("Thumbnail Error"));
    co_return;
  }
  // A later pick or a closed page: this image is no longer the one to upload.
  if (turn.stale() || self->done_) co_return;
  // There is no wait between the check above and these calls, so self is still valid here. After
  // the upload begins neither self nor the page is used again.
  AssetUploadDialogController& holder = self->container_->notifier(assetUploadDialogProvider);
  holder.updateBackgroundHex(hex);
  std::string p = path.toStdString();
  co_await holder.updateThumbnail(std::move(p));
}

void NewAssetPageModel::pickThumbnail(QQuickItem* context) {
  if (!container_) return;
  // Only Loading and Uploading block the picker. An image that is loaded or fully uploaded can be
  // replaced without deleting it first.
  const ThumbnailState s = state_.thumbnailState;
  if (s == ThumbnailState::Loading || s == ThumbnailState::Uploading) return;
  launch(runPickThumbnail(this, guard(), QPointer<QQuickItem>(context)), "new asset: pick thumbnail");
}

QCoro::Task<> NewAssetPageModel::runPickThumbnail(NewAssetPageModel* self, state::WorkGuard alive,
                                                  QPointer<QQuickItem> context) {
  std::shared_ptr<FilePicker> picker = self->container_->read(filePickerProvider);
  QString title = QStringLiteral("Choose a thumbnail to upload");
  QStringList filters = asset_pages::pngFilters();
  const std::optional<QString> picked = co_await picker->pickFile(std::move(title), std::move(filters));
  if (alive.expired() || !picked) co_return;
  // Takes the same route as a drop, with its done_ test, extension check and new turn.
  self->chooseThumbnail(*picked, context);
}

void NewAssetPageModel::deleteThumbnail() {
  if (!container_) return;
  // Comes before the reset, because a colour still being worked out would otherwise put its image
  // back into the form that was just cleared.
  thumbnails_.supersede();
  container_->notifier(assetUploadDialogProvider).resetThumbnail();
}

void NewAssetPageModel::create(QQuickItem* context) {
  // createEnabled already combines done_, the creation state and the form's canCreate, so a second
  // press during a running creation is dropped here.
  if (!container_ || !state_.createEnabled) return;
  launch(runCreate(this, guard(), QPointer<QQuickItem>(context)), "new asset: create");
}

QCoro::Task<> NewAssetPageModel::runCreate(NewAssetPageModel* self, state::WorkGuard alive,
                                           QPointer<QQuickItem> context) {
  AssetUploadDialogController& holder = self->container_->notifier(assetUploadDialogProvider);
  // Carries the failure out of the handlers, because C++ does not allow co_await inside a catch
  // block and both outcomes go through the same wait below.
  std::optional<QString> failure;
  try {
    co_await holder.createComposable();
  } catch (const AssetCreationError& e) {
    // Caught ahead of std::exception so that it gets its prefix: a what() of "no name" is shown as
    // "Exception: no name", while other exceptions are shown bare.
    failure = QStringLiteral("Exception: ") + QString::fromStdString(e.what());
  } catch (const std::exception& e) {
    failure = QString::fromStdString(e.what());
  }
  co_await nextLoopTurn();
  // The guard comes first, so that done_ is not read from a destroyed model. The done_ test covers
  // a cancel during the creation: finished has then been emitted already and must not follow a
  // second time.
  if (alive.expired() || self->done_) co_return;
  if (failure) {
    showErrorMessageDialog(context, *failure, QStringLiteral("Creation Error"));
    co_return;
  }
  self->finish(true);
}

void NewAssetPageModel::cancel() {
  if (!container_ || done_) return;
  // Set before the reset, so that a view rebuilt by the reset already counts the page as done. It
  // also turns away a second cancel.
  done_ = true;
  // Stops a palette calculation that is still running from writing its colour and image into the
  // form after the reset.
  thumbnails_.supersede();
  container_->notifier(assetUploadDialogProvider).resetState();
  finish(false);
}

// The common end of create and cancel. done_ is not part of the form, so the snapshot is rebuilt
// here rather than by the subscription, and stateChanged goes out before finished so that whoever
// handles finished finds the final view.
void NewAssetPageModel::finish(bool created) {
  done_ = true;
  if (replaceSnapshot(state_, NewAssetPageView::of(container_->read(assetUploadDialogProvider), done_))) {
    emit stateChanged();
  }
  emit finished(created);
}

// ---------------------------------------------------------------------------------------------

ThumbnailUpdatePageModel::ThumbnailUpdatePageModel(QObject* parent) : ThumbnailUpdatePageKinds(parent) {}
ThumbnailUpdatePageModel::~ThumbnailUpdatePageModel() = default;

void ThumbnailUpdatePageModel::setVersionId(qint64 id) {
  if (id == versionId_) return;
  versionId_ = id;
  // An id of 0 or less is stored and announced, but takes no hold and starts no load.
  if (container_ && id > 0) versionSub_ = asset_pages::holdAssetPageVersion(*container_, id);
  emit versionIdChanged();
}

void ThumbnailUpdatePageModel::attach(state::Container& c) {
  // Holding the subscriptions keeps the holder; it, and its upload, go with the page.
  const auto holder = imageUpdateProvider(ImageUpdateType::thumbnail());
  viewSub_ = followSnapshot(c, holder, state_, &ThumbnailUpdatePageView::of, [this] { emit stateChanged(); });
  // Both arguments are ignored: react reads the current state from the holder itself and filters
  // out repeats.
  sub_ = c.listen(
      holder, [this](const auto&, const auto&) { react(); }, true);
}

namespace asset_pages {
namespace {

// Waiting and FileLoaded may carry an error, UpdateFailed carries one each time; the remaining
// states have none to give.
std::optional<ImageUploadError> thumbnailPageError(const ImageUpdateState& s) {
  if (const auto* a = s.as<image_update_state::Waiting>()) return a->error;
  if (const auto* a = s.as<image_update_state::FileLoaded>()) return a->error;
  if (const auto* a = s.as<image_update_state::UpdateFailed>()) return a->error;
  return std::nullopt;
}

// Has words only for the two errors about the image itself. Upload and update failures get theirs
// in ThumbnailUpdatePageView::of, and other kinds come out empty.
QString thumbnailPageErrorText(const ImageUploadError& e) {
  return e.match(
      [](const image_upload_error::InvalidThumbnailFile&) { return QStringLiteral("Thumbnail file is invalid."); },
      [](const image_upload_error::FailedToCalculatePalette&) {
        return QStringLiteral("Failed to calculate palette for Thumbnail");
      },
      [](const auto&) { return QString(); });
}

}  // namespace
}  // namespace asset_pages

ThumbnailUpdatePageView ThumbnailUpdatePageView::of(const ImageUpdateState& s) {
  ThumbnailUpdatePageView v;
  v.kind = variantKind<ThumbnailUpdatePageKinds::State, ThumbnailUpdatePageKinds::State::UpdateFailed>(s);
  const std::optional<ImageUploadError> error = asset_pages::thumbnailPageError(s);
  // Waiting is tested first, so a Waiting state that carries an error still shows the size hint;
  // that error reaches the user as the shake sent by react. Errors of FileLoaded, and UpdateFailed
  // errors other than the two named below, fall through to the last branch.
  if (s.is<image_update_state::Waiting>()) v.statusText = QStringLiteral("512 x 512\n.png");
  else if (s.is<image_update_state::Uploading>()) v.statusText = QStringLiteral("Uploading...");
  else if (s.is<image_update_state::Updating>()) v.statusText = QStringLiteral("Updating...");
  else if (s.is<image_update_state::Updated>()) v.statusText = QStringLiteral("Thumbnail successfully updated.");
  else if (const auto* f = s.as<image_update_state::UpdateFailed>();
           f && f->error.is<image_upload_error::ThumbnailUploadFailure>()) {
    // f is declared in this branch's condition and stays in scope for the rest of the chain, so
    // the next branch can test it again; it is null there when the state is not UpdateFailed.
    v.statusText = QStringLiteral("Thumbnail upload failed");
  } else if (f && f->error.is<image_upload_error::ThumbnailUpdateFailure>()) {
    v.statusText = QStringLiteral("Thumbnail update failed");
  } else if (error) {
    v.statusText = asset_pages::thumbnailPageErrorText(*error);
  }
  // UpdateFailed counts as an error each time, FileLoaded only with an error set. Waiting is left
  // out because its text is the hint: FileLoaded with an invalid file gives "Thumbnail file is
  // invalid." and true, Waiting with the same error gives "512 x 512" and false.
  v.statusIsError =
      s.is<image_update_state::UpdateFailed>() || (s.is<image_update_state::FileLoaded>() && error.has_value());
  // The generic lambda takes every state but Waiting and reads imageFilePath and backgroundHex
  // from it. A new state without these members needs a lambda of its own.
  s.match([](const image_update_state::Waiting&) {},
          [&v](const auto& a) {
            v.imageUrl = asset_pages::fileUrl(a.imageFilePath);
            if (a.backgroundHex) v.backgroundHex = QString::fromStdString(*a.backgroundHex);
          });
  // A click opens the picker only while no image is there. A drop is also taken in FileLoaded, so
  // that an image with an error can be replaced by dropping another.
  v.acceptsClick = v.kind == ThumbnailUpdatePageKinds::State::Waiting;
  v.acceptsDrop = v.acceptsClick || v.kind == ThumbnailUpdatePageKinds::State::FileLoaded;
  return v;
}

void ThumbnailUpdatePageModel::react() {
  const ImageUpdateState& s = container_->read(imageUpdateProvider(ImageUpdateType::thumbnail()));
  const QString key = QString::fromStdString(s.toString());
  // Acts once per distinct state, told apart by its text. Two publications in a row that print the
  // same lead to one upload, one close or one shake.
  if (key == reacted_) return;
  // Recorded before acting, so that a publication set off by the action itself does not start the
  // same action again.
  reacted_ = key;
  // An image without an error goes straight on to the update, with no further press. One with an
  // error stays until another is dropped.
  if (const auto* f = s.as<image_update_state::FileLoaded>(); f && !f->error) {
    launch(runUpdate(this, guard(), versionId_), "thumbnail page: update");
  } else if (s.is<image_update_state::Updated>()) {
    // Leaves the success text on the page for a second before asking for the close.
    later(std::chrono::seconds(1), [this] { emit closeRequested(); });
  } else if (const auto* w = s.as<image_update_state::Waiting>(); w && w->error) {
    emit shakeRequested();
  }
}

QCoro::Task<> ThumbnailUpdatePageModel::runUpdate(ThumbnailUpdatePageModel* self, state::WorkGuard alive,
                                                  std::int64_t versionId) {
  // react runs inside the holder's notification. Waiting for the next loop turn lets that finish
  // before updateThumbnail changes the same holder's state.
  co_await nextLoopTurn();
  if (alive.expired() || !self->container_) co_return;
  const ComposableVersion* version = asset_pages::versionOf(*self->container_, versionId);
  if (!version) {
    asset_pages::log().severe("thumbnail page: version " + std::to_string(versionId) + " not loaded");
    co_return;
  }
  // versionOf points into the provider's state, which may be replaced during the upload, so the
  // call gets a copy of its own.
  ComposableVersion copy = *version;
  co_await self->container_->notifier(imageUpdateProvider(ImageUpdateType::thumbnail()))
      .updateThumbnail(std::move(copy));
}

void ThumbnailUpdatePageModel::drop(const QString& pathOrUrl) {
  if (!container_ || !state_.acceptsDrop) return;
  launch(runDrop(this, asset_pages::localPath(pathOrUrl)), "thumbnail page: drop");
}

// Takes no guard, because self is read only to start the call; after the wait the handler does
// nothing but log.
QCoro::Task<> ThumbnailUpdatePageModel::runDrop(ThumbnailUpdatePageModel* self, QString path) {
  std::string p = path.toStdString();
  try {
    co_await self->container_->notifier(imageUpdateProvider(ImageUpdateType::thumbnail())).thumbnailDrop(std::move(p));
  } catch (const std::exception& e) {
    // The holder has published the failure; the page shows it.
    asset_pages::log().warning(redactForLog(e.what()));
  }
}

void ThumbnailUpdatePageModel::pick(QQuickItem* context) {
  if (!container_ || !state_.acceptsClick) return;
  launch(runPick(this, guard(), QPointer<QQuickItem>(context)), "thumbnail page: pick");
}

// The context item is left unnamed because this page opens no dialog: a bad file comes back as a
// state of the holder and is shown from there.
QCoro::Task<> ThumbnailUpdatePageModel::runPick(ThumbnailUpdatePageModel* self, state::WorkGuard alive,
                                                QPointer<QQuickItem>) {
  std::shared_ptr<FilePicker> picker = self->container_->read(filePickerProvider);
  QString title = QStringLiteral("Choose a thumbnail to upload");
  QStringList filters = asset_pages::pngFilters();
  const std::optional<QString> picked = co_await picker->pickFile(std::move(title), std::move(filters));
  if (alive.expired() || !picked) co_return;
  // drop tests acceptsDrop again, so a file picked after the page has moved on to uploading is
  // ignored.
  self->drop(*picked);
}

// ---------------------------------------------------------------------------------------------

SourceUpdatePageModel::SourceUpdatePageModel(QObject* parent) : SourceUpdatePageKinds(parent) {}

SourceUpdatePageModel::~SourceUpdatePageModel() {
  // The holder lives on; what this page started ends with it.
  if (container_ && !container_->read(assetUploadProvider).is<asset_upload_state::Uninitialized>()) {
    container_->notifier(assetUploadProvider).resetAssetUpload();
  }
}

void SourceUpdatePageModel::setVersionId(qint64 id) {
  if (id == versionId_) return;
  versionId_ = id;
  // As on the thumbnail page, only a positive id is held and loaded. askForVersion later reads the
  // version that this hold keeps.
  if (container_ && id > 0) versionSub_ = asset_pages::holdAssetPageVersion(*container_, id);
  emit versionIdChanged();
}

void SourceUpdatePageModel::attach(state::Container& c) {
  viewSub_ = followSnapshot(c, assetUploadProvider, state_, &SourceUpdatePageView::of, [this] { emit stateChanged(); });
  sub_ = c.listen(
      assetUploadProvider,
      [this](const auto&, const auto&) {
        // Counting publications, instead of comparing their text, lets two equal states in a row
        // each have their effect, such as a shake for each of two bad files. It also gives the
        // delayed step in react a number to check.
        ++publications_;
        react();
      },
      true);
}

SourceUpdatePageView SourceUpdatePageView::of(const AssetUploadState& s) {
  using State = SourceUpdatePageKinds::State;
  SourceUpdatePageView v;
  v.kind = variantKind<State, State::UpdateFailed>(s);
  // hasError is also set for a Waiting state with an error, but the status text and statusIsError
  // below leave that case out; there the user gets the shake from react.
  if (const auto* a = s.as<asset_upload_state::WaitingForSrcFile>()) v.hasError = a->error.has_value();
  else if (const auto* a = s.as<asset_upload_state::SrcFileLoaded>()) v.hasError = a->error.has_value();
  else v.hasError = s.is<asset_upload_state::UpdateFailed>();

  if (const auto* a = s.as<asset_upload_state::SrcFileLoaded>(); a && a->error) {
    // An upload failure brings its own message, an invalid file gets a fixed sentence, and other
    // errors leave the text empty although hasError is true.
    v.statusText = a->error->match(
        [](const asset_upload_error::SrcUploadFailure& f) { return QString::fromStdString(f.message); },
        [](const asset_upload_error::InvalidSrcFile&) { return QStringLiteral("Source file is invalid."); },
        [](const auto&) { return QString(); });
  } else if (s.is<asset_upload_state::Uploading>()) {
    v.statusText = QStringLiteral("Please don\u2019t close Vorlane Hub while the upload is in progress.");
  } else if (s.is<asset_upload_state::SrcUploadComplete>()) {
    v.statusText = QStringLiteral("3D model successfully uploaded.");
  } else if (s.is<asset_upload_state::Updating>()) {
    v.statusText = QStringLiteral("Please don\u2019t close Vorlane Hub while the update is in progress.");
  } else if (s.is<asset_upload_state::Updated>()) {
    v.statusText = QStringLiteral("Asset successfully updated.");
  } else if (const auto* f = s.as<asset_upload_state::UpdateFailed>()) {
    // One lambda serves all alternatives, so each error that UpdateFailed can hold must have a
    // message member.
    v.statusText = f->error.match([](const auto& e) { return QString::fromStdString(e.message); });
  }
  v.statusIsError = v.kind == State::UpdateFailed || (v.kind == State::SrcFileLoaded && v.hasError);

  // A finished upload is pinned to 1.0, so the bar stays full during the second before the version
  // is asked for; other states keep the default.
  if (const auto* a = s.as<asset_upload_state::Uploading>()) v.progress = a->progress;
  else if (s.is<asset_upload_state::SrcUploadComplete>()) v.progress = 1.0;
  // The two states without a file are listed by name. The rest share the generic lambda and must
  // have srcFilePath and srcFileType.
  s.match([](const asset_upload_state::Uninitialized&) {}, [](const asset_upload_state::WaitingForSrcFile&) {},
          [&v](const auto& a) {
            v.fileName = asset_pages::baseName(a.srcFilePath);
            v.fileIcon = assetPageKindIcon(asset_pages::uploadKindName(a.srcFileType));
          });
  return v;
}

void SourceUpdatePageModel::react() {
  // The counter equals reactedTo_ when nothing has been published since the last reaction, and
  // then there is nothing to do.
  if (publications_ == reactedTo_) return;
  reactedTo_ = publications_;
  const AssetUploadState& s = container_->read(assetUploadProvider);
  if (s.is<asset_upload_state::SrcUploadComplete>()) {
    // Remembers which publication started the wait. If the completed upload was number 7 and a
    // reset publishes number 8 within the second, 7 no longer matches and no version is asked for.
    const std::uint64_t at = publications_;
    later(std::chrono::seconds(1), [this, at] {
      // Only the upload this wait began with asks for the version.
      if (publications_ == at) askForVersion();
    });
  } else if (s.is<asset_upload_state::Updated>()) {
    later(std::chrono::seconds(1), [this] { emit closeRequested(); });
  } else if (const auto* w = s.as<asset_upload_state::WaitingForSrcFile>(); w && w->error) {
    emit shakeRequested();
  }
}

// The second step of a source update, after the file upload. It is reached from the delayed step
// in react and from retry, and uses the version id the page has at that moment.
void SourceUpdatePageModel::askForVersion() {
  if (!container_) return;
  const ComposableVersion* version = asset_pages::versionOf(*container_, versionId_);
  if (!version) {
    asset_pages::log().severe("source page: version " + std::to_string(versionId_) + " not loaded");
    return;
  }
  // Exceptions end here in the log, since the callers are a timer callback and a page action with
  // nobody above them to handle one.
  try {
    container_->notifier(assetUploadProvider).updateComposable(composableId_, *version);
  } catch (const std::exception& e) {
    asset_pages::log().warning(redactForLog(e.what()));
  }
}

void SourceUpdatePageModel::retry() {
  // Repeats only the version request; no file upload is started again from here. In states other
  // than UpdateFailed a press does nothing.
  if (state_.kind == State::UpdateFailed) askForVersion();
}

void SourceUpdatePageModel::drop(const QString& pathOrUrl) {
  // Unlike the thumbnail page, only the waiting state takes a file. The name is not checked here:
  // the controller judges the file, and a refusal comes back as its state or as the exception
  // logged below.
  if (!container_ || state_.kind != State::WaitingForSrcFile) return;
  try {
    container_->notifier(assetUploadProvider).srcDoneDrop(asset_pages::localPath(pathOrUrl).toStdString());
  } catch (const std::exception& e) {
    asset_pages::log().warning(redactForLog(e.what()));
  }
}

void SourceUpdatePageModel::pick(QQuickItem* context) {
  if (!container_ || state_.kind != State::WaitingForSrcFile) return;
  launch(runPick(this, guard(), QPointer<QQuickItem>(context)), "source page: pick");
}

QCoro::Task<> SourceUpdatePageModel::runPick(SourceUpdatePageModel* self, state::WorkGuard alive,
                                             QPointer<QQuickItem>) {
  std::shared_ptr<FilePicker> picker = self->container_->read(filePickerProvider);
  QString title = QStringLiteral("Choose a 3D model to upload");
  QStringList filters = asset_pages::modelFilters();
  const std::optional<QString> picked = co_await picker->pickFile(std::move(title), std::move(filters));
  if (alive.expired() || !picked) co_return;
  // Goes through drop, which tests the state again, so a file picked after the page has left the
  // waiting state is ignored.
  self->drop(*picked);
}

}  // namespace vorlane

#include "moc_asset_page_models.cpp"
