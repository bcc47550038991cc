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
#include "app/ui/common/toast_stack_model.h"
#include "app/ui/common/view_snapshot.h"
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

template <typename U>
QString variantName(const U& u) {
  return u.match([](const auto& a) { return QString::fromLatin1(std::remove_cvref_t<decltype(a)>::kName); });
}

QString srcKindName(const AssetSrcUploadFileType& t) { return variantName(t); }
QString uploadKindName(const AssetUploadFileType& t) { return variantName(t); }

const QStringList& modelFilters() {
  static const QStringList filters{QStringLiteral("3D models (*.blend *.glb *.usdz *.zip)")};
  return filters;
}
const QStringList& pngFilters() {
  static const QStringList filters{QStringLiteral("PNG images (*.png)")};
  return filters;
}

const ComposableVersion* versionOf(state::Container& c, std::int64_t versionId) {
  return c.read(composableVersionStateControllerProvider(versionId)).data();
}

// The page holds the version it updates, loading it when no one has yet.
state::Subscription holdAssetPageVersion(state::Container& c, std::int64_t versionId) {
  state::Subscription sub = c.listen(composableVersionStateControllerProvider(versionId), [](const auto&, const auto&) {});
  if (!versionOf(c, versionId)) {
    c.notifier(composableVersionStateControllerProvider(versionId)).load(LoadBehaviour::cacheFirstNetworkFallback());
  }
  return sub;
}

}  // namespace
}  // namespace asset_pages

QString assetPageKindOf(const QString& path) {
  const std::optional<AssetUploadFileType> t = AssetUploadFileType::fromFileName(path.toStdString());
  return t ? asset_pages::uploadKindName(*t) : QString();
}

QString assetPageKindIcon(const QString& kind) {
  if (kind == QLatin1String("glb")) return QStringLiteral("assets/icons/asset_upload/gltf.png");
  if (kind == QLatin1String("usdz")) return QStringLiteral("assets/icons/asset_upload/usdz.png");
  if (kind == QLatin1String("blender") || kind == QLatin1String("blendZip")) {
    return QStringLiteral("assets/icons/asset_upload/blender.png");
  }
  return {};
}

// ---------------------------------------------------------------------------------------------

NewAssetPageModel::NewAssetPageModel(QObject* parent) : ContainerViewModel(parent) {}

NewAssetPageModel::~NewAssetPageModel() {
  // Leaving the page in any way stops its uploads; a created form is the opener's to reset.
  if (!container_) return;
  const AssetUploadDialogFormState& form = container_->read(assetUploadDialogProvider);
  if (!form.composableCreationState.is<composable_creation_state::CreatedComposable>()) {
    container_->notifier(assetUploadDialogProvider).resetState();
  }
}

void NewAssetPageModel::attach(state::Container& c) {
  formSub_ = c.listen(assetUploadDialogProvider, [this](const auto&, const auto&) { emit changed(); }, true);
}

NewAssetPageModel::SrcState NewAssetPageModel::srcState() const {
  if (!container_) return SrcState::Waiting;
  const AssetSrcUploadState& s = container_->read(assetUploadDialogProvider).assetSrcUploadState;
  if (s.is<asset_src_state::AssetSrcUploading>()) return SrcState::Uploading;
  if (s.is<asset_src_state::AssetSrcUploadComplete>()) return SrcState::Complete;
  if (const auto* l = s.as<asset_src_state::AssetSrcLoaded>(); l && !l->error) return SrcState::Loaded;
  return SrcState::Waiting;
}

QString NewAssetPageModel::srcError() const {
  if (!container_) return {};
  const AssetSrcUploadState& s = container_->read(assetUploadDialogProvider).assetSrcUploadState;
  if (const auto* l = s.as<asset_src_state::AssetSrcLoaded>(); l && l->error) return QString::fromStdString(l->error->message());
  return {};
}

QString NewAssetPageModel::srcFileName() const {
  if (!container_) return {};
  const AssetSrcUploadState& s = container_->read(assetUploadDialogProvider).assetSrcUploadState;
  if (const auto* a = s.as<asset_src_state::AssetSrcUploading>()) return asset_pages::baseName(a->srcFilePath);
  if (const auto* a = s.as<asset_src_state::AssetSrcUploadComplete>()) return asset_pages::baseName(a->srcFilePath);
  if (const auto* a = s.as<asset_src_state::AssetSrcLoaded>()) return asset_pages::baseName(a->srcFilePath);
  return {};
}

QString NewAssetPageModel::srcIcon() const {
  if (!container_) return {};
  const AssetSrcUploadState& s = container_->read(assetUploadDialogProvider).assetSrcUploadState;
  if (const auto* a = s.as<asset_src_state::AssetSrcUploading>())
    return assetPageKindIcon(asset_pages::srcKindName(a->srcFileType));
  if (const auto* a = s.as<asset_src_state::AssetSrcUploadComplete>())
    return assetPageKindIcon(asset_pages::srcKindName(a->srcFileType));
  if (const auto* a = s.as<asset_src_state::AssetSrcLoaded>())
    return assetPageKindIcon(asset_pages::srcKindName(a->srcFileType));
  return {};
}

double NewAssetPageModel::srcProgress() const {
  if (!container_) return 0;
  const auto* a = container_->read(assetUploadDialogProvider).assetSrcUploadState.as<asset_src_state::AssetSrcUploading>();
  return a ? a->progress : 0.0;
}

bool NewAssetPageModel::thumbnailEnabled() const {
  return container_ && container_->read(assetUploadDialogProvider).thumbnailEnabled;
}

NewAssetPageModel::ThumbnailState NewAssetPageModel::thumbnailState() const {
  if (!container_) return ThumbnailState::Waiting;
  return variantKind<ThumbnailState, ThumbnailState::UploadComplete>(container_->read(assetUploadDialogProvider).thumbnailUploadState);
}

QUrl NewAssetPageModel::thumbnailUrl() const {
  if (!container_) return {};
  const ImageUploadState& s = container_->read(assetUploadDialogProvider).thumbnailUploadState;
  if (const auto* a = s.as<image_upload_state::FileLoaded>()) return asset_pages::fileUrl(a->thumbnailFilePath);
  if (const auto* a = s.as<image_upload_state::Uploading>()) return asset_pages::fileUrl(a->thumbnailFilePath);
  if (const auto* a = s.as<image_upload_state::UploadComplete>()) return asset_pages::fileUrl(a->thumbnailFilePath);
  return {};
}

QString NewAssetPageModel::backgroundHex() const {
  if (!container_) return {};
  const auto& hex = container_->read(assetUploadDialogProvider).backgroundHex;
  return hex ? QString::fromStdString(*hex) : QString();
}

bool NewAssetPageModel::creating() const {
  return container_ &&
         container_->read(assetUploadDialogProvider).composableCreationState.is<composable_creation_state::CreatingComposable>();
}

bool NewAssetPageModel::createEnabled() const {
  if (!container_ || done_) return false;
  const AssetUploadDialogFormState& form = container_->read(assetUploadDialogProvider);
  const bool stateAllows = form.composableCreationState.is<composable_creation_state::WaitingForComposableCreation>() ||
                           form.composableCreationState.is<composable_creation_state::CreatedComposable>();
  // The form's own rule leaves the description out; a press would fail on it.
  return stateAllows && form.canCreate() && form.description.has_value();
}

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
  const AssetSrcUploadFileType srcType = kind->match(
      [](const asset_upload_file_type::Glb&) { return AssetSrcUploadFileType::glb(); },
      [](const asset_upload_file_type::Blender&) { return AssetSrcUploadFileType::blender(); },
      [](const asset_upload_file_type::BlendZip&) { return AssetSrcUploadFileType::blendZip(); },
      [](const asset_upload_file_type::Usdz&) { return AssetSrcUploadFileType::usdz(); });
  container_->notifier(assetUploadDialogProvider)
      .updateAssetState(AssetSrcUploadState::assetSrcLoaded(path.toStdString(), srcType, std::nullopt));
}

void NewAssetPageModel::pickModel(QQuickItem* context) {
  if (!container_ || srcState() == SrcState::Uploading) return;
  launch(runPickModel(QPointer<NewAssetPageModel>(this), QPointer<QQuickItem>(context)), "new asset: pick model");
}

QCoro::Task<> NewAssetPageModel::runPickModel(QPointer<NewAssetPageModel> self, QPointer<QQuickItem> context) {
  std::shared_ptr<FilePicker> picker = self->container_->read(filePickerProvider);
  QString title = QStringLiteral("Choose a 3D model to upload");
  QStringList filters = asset_pages::modelFilters();
  const std::optional<QString> picked = co_await picker->pickFile(std::move(title), std::move(filters));
  if (!self || !picked) co_return;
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
  if (assetFileExtension(path.toStdString()) != ".png") {
    showErrorMessageDialog(context, QStringLiteral("Unsupported file: ") + QFileInfo(path).fileName(),
                           QStringLiteral("Invalid File"));
    return;
  }
  launch(runThumbnail(QPointer<NewAssetPageModel>(this), QPointer<QQuickItem>(context), path, ++thumbnailTurn_),
         "new asset: thumbnail");
}

QCoro::Task<> NewAssetPageModel::runThumbnail(QPointer<NewAssetPageModel> self, QPointer<QQuickItem> context, QString path,
                                              std::uint64_t turn) {
  std::string hex;
  try {
    hex = co_await thumbnailBackgroundHexAsync(path.toStdString());
  } catch (const std::exception& e) {
    asset_pages::log().severe(redactForLog(std::string("palette failed: ") + e.what()));
    if (self) showErrorMessageDialog(context, QStringLiteral("Failed to calculate palette for Thumbnail"), QStringLiteral("Thumbnail Error"));
    co_return;
  }
  // A later pick or a closed page: this image is no longer the one to upload.
  if (!self || self->done_ || turn != self->thumbnailTurn_) co_return;
  AssetUploadDialogController& holder = self->container_->notifier(assetUploadDialogProvider);
  holder.updateBackgroundHex(hex);
  std::string p = path.toStdString();
  co_await holder.updateThumbnail(std::move(p));
}

void NewAssetPageModel::pickThumbnail(QQuickItem* context) {
  if (!container_) return;
  const ThumbnailState s = thumbnailState();
  if (s == ThumbnailState::Loading || s == ThumbnailState::Uploading) return;
  launch(runPickThumbnail(QPointer<NewAssetPageModel>(this), QPointer<QQuickItem>(context)), "new asset: pick thumbnail");
}

QCoro::Task<> NewAssetPageModel::runPickThumbnail(QPointer<NewAssetPageModel> self, QPointer<QQuickItem> context) {
  std::shared_ptr<FilePicker> picker = self->container_->read(filePickerProvider);
  QString title = QStringLiteral("Choose a thumbnail to upload");
  QStringList filters = asset_pages::pngFilters();
  const std::optional<QString> picked = co_await picker->pickFile(std::move(title), std::move(filters));
  if (!self || !picked) co_return;
  self->chooseThumbnail(*picked, context);
}

void NewAssetPageModel::deleteThumbnail() {
  if (!container_) return;
  ++thumbnailTurn_;
  container_->notifier(assetUploadDialogProvider).resetThumbnail();
}

void NewAssetPageModel::create(QQuickItem* context) {
  if (!createEnabled()) return;
  launch(runCreate(QPointer<NewAssetPageModel>(this), QPointer<QQuickItem>(context)), "new asset: create");
}

QCoro::Task<> NewAssetPageModel::runCreate(QPointer<NewAssetPageModel> self, QPointer<QQuickItem> context) {
  AssetUploadDialogController& holder = self->container_->notifier(assetUploadDialogProvider);
  std::optional<QString> failure;
  try {
    co_await holder.createComposable();
  } catch (const AssetCreationError& e) {
    failure = QStringLiteral("Exception: ") + QString::fromStdString(e.what());
  } catch (const std::exception& e) {
    failure = QString::fromStdString(e.what());
  }
  co_await nextLoopTurn();
  if (!self || self->done_) co_return;
  if (failure) {
    showErrorMessageDialog(context, *failure, QStringLiteral("Creation Error"));
    co_return;
  }
  self->done_ = true;
  emit self->changed();
  emit self->finished(true);
}

void NewAssetPageModel::cancel() {
  if (!container_ || done_) return;
  done_ = true;
  ++thumbnailTurn_;
  container_->notifier(assetUploadDialogProvider).resetState();
  emit changed();
  emit finished(false);
}

// ---------------------------------------------------------------------------------------------

ThumbnailUpdatePageModel::ThumbnailUpdatePageModel(QObject* parent) : ContainerViewModel(parent) {}
ThumbnailUpdatePageModel::~ThumbnailUpdatePageModel() = default;

void ThumbnailUpdatePageModel::setVersionId(qint64 id) {
  if (id == versionId_) return;
  versionId_ = id;
  if (container_ && id > 0) versionSub_ = asset_pages::holdAssetPageVersion(*container_, id);
  emit changed();
}

void ThumbnailUpdatePageModel::attach(state::Container& c) {
  // Holding the subscription keeps the holder; it, and its upload, go with the page.
  sub_ = c.listen(
      imageUpdateProvider(ImageUpdateType::thumbnail()),
      [this](const auto&, const auto&) {
        emit changed();
        react();
      },
      true);
}

ThumbnailUpdatePageModel::State ThumbnailUpdatePageModel::state() const {
  if (!container_) return State::Waiting;
  return variantKind<State, State::UpdateFailed>(container_->read(imageUpdateProvider(ImageUpdateType::thumbnail())));
}

namespace asset_pages {
namespace {

std::optional<ImageUploadError> thumbnailPageError(const ImageUpdateState& s) {
  if (const auto* a = s.as<image_update_state::Waiting>()) return a->error;
  if (const auto* a = s.as<image_update_state::FileLoaded>()) return a->error;
  if (const auto* a = s.as<image_update_state::UpdateFailed>()) return a->error;
  return std::nullopt;
}

QString thumbnailPageErrorText(const ImageUploadError& e) {
  return e.match([](const image_upload_error::InvalidThumbnailFile&) { return QStringLiteral("Thumbnail file is invalid."); },
                 [](const image_upload_error::FailedToCalculatePalette&) {
                   return QStringLiteral("Failed to calculate palette for Thumbnail");
                 },
                 [](const auto&) { return QString(); });
}

}  // namespace
}  // namespace asset_pages

QString ThumbnailUpdatePageModel::statusText() const {
  if (!container_) return {};
  const ImageUpdateState& s = container_->read(imageUpdateProvider(ImageUpdateType::thumbnail()));
  if (s.is<image_update_state::Waiting>()) return QStringLiteral("512 x 512\n.png");
  if (s.is<image_update_state::Uploading>()) return QStringLiteral("Uploading...");
  if (s.is<image_update_state::Updating>()) return QStringLiteral("Updating...");
  if (s.is<image_update_state::Updated>()) return QStringLiteral("Thumbnail successfully updated.");
  const std::optional<ImageUploadError> error = asset_pages::thumbnailPageError(s);
  if (const auto* f = s.as<image_update_state::UpdateFailed>()) {
    if (f->error.is<image_upload_error::ThumbnailUploadFailure>()) return QStringLiteral("Thumbnail upload failed");
    if (f->error.is<image_upload_error::ThumbnailUpdateFailure>()) return QStringLiteral("Thumbnail update failed");
  }
  return error ? asset_pages::thumbnailPageErrorText(*error) : QString();
}

bool ThumbnailUpdatePageModel::statusIsError() const {
  if (!container_) return false;
  const ImageUpdateState& s = container_->read(imageUpdateProvider(ImageUpdateType::thumbnail()));
  if (s.is<image_update_state::UpdateFailed>()) return true;
  return s.is<image_update_state::FileLoaded>() && asset_pages::thumbnailPageError(s).has_value();
}

QUrl ThumbnailUpdatePageModel::imageUrl() const {
  if (!container_) return {};
  const ImageUpdateState& s = container_->read(imageUpdateProvider(ImageUpdateType::thumbnail()));
  return s.match([](const image_update_state::Waiting&) { return QUrl(); },
                 [](const auto& a) { return asset_pages::fileUrl(a.imageFilePath); });
}

QString ThumbnailUpdatePageModel::backgroundHex() const {
  if (!container_) return {};
  const ImageUpdateState& s = container_->read(imageUpdateProvider(ImageUpdateType::thumbnail()));
  return s.match([](const image_update_state::Waiting&) { return QString(); },
                 [](const auto& a) { return a.backgroundHex ? QString::fromStdString(*a.backgroundHex) : QString(); });
}

bool ThumbnailUpdatePageModel::acceptsClick() const { return state() == State::Waiting; }

bool ThumbnailUpdatePageModel::acceptsDrop() const {
  const State s = state();
  return s == State::Waiting || s == State::FileLoaded;
}

void ThumbnailUpdatePageModel::react() {
  const ImageUpdateState& s = container_->read(imageUpdateProvider(ImageUpdateType::thumbnail()));
  const QString key = QString::fromStdString(s.toString());
  if (key == reacted_) return;
  reacted_ = key;
  if (const auto* f = s.as<image_update_state::FileLoaded>(); f && !f->error) {
    launch(runUpdate(QPointer<ThumbnailUpdatePageModel>(this), versionId_), "thumbnail page: update");
  } else if (s.is<image_update_state::Updated>()) {
    later(std::chrono::seconds(1), [this] { emit closeRequested(); });
  } else if (const auto* w = s.as<image_update_state::Waiting>(); w && w->error) {
    emit shakeRequested();
  }
}

QCoro::Task<> ThumbnailUpdatePageModel::runUpdate(QPointer<ThumbnailUpdatePageModel> self, std::int64_t versionId) {
  co_await nextLoopTurn();
  if (!self || !self->container_) co_return;
  const ComposableVersion* version = asset_pages::versionOf(*self->container_, versionId);
  if (!version) {
    asset_pages::log().severe("thumbnail page: version " + std::to_string(versionId) + " not loaded");
    co_return;
  }
  ComposableVersion copy = *version;
  co_await self->container_->notifier(imageUpdateProvider(ImageUpdateType::thumbnail())).updateThumbnail(std::move(copy));
}

void ThumbnailUpdatePageModel::drop(const QString& pathOrUrl) {
  if (!container_ || !acceptsDrop()) return;
  launch(runDrop(QPointer<ThumbnailUpdatePageModel>(this), asset_pages::localPath(pathOrUrl)), "thumbnail page: drop");
}

QCoro::Task<> ThumbnailUpdatePageModel::runDrop(QPointer<ThumbnailUpdatePageModel> self, QString path) {
  std::string p = path.toStdString();
  try {
    co_await self->container_->notifier(imageUpdateProvider(ImageUpdateType::thumbnail())).thumbnailDrop(std::move(p));
  } catch (const std::exception& e) {
    // The holder has published the failure; the page shows it.
    asset_pages::log().warning(redactForLog(e.what()));
  }
}

void ThumbnailUpdatePageModel::pick(QQuickItem* context) {
  if (!container_ || !acceptsClick()) return;
  launch(runPick(QPointer<ThumbnailUpdatePageModel>(this), QPointer<QQuickItem>(context)), "thumbnail page: pick");
}

QCoro::Task<> ThumbnailUpdatePageModel::runPick(QPointer<ThumbnailUpdatePageModel> self, QPointer<QQuickItem>) {
  std::shared_ptr<FilePicker> picker = self->container_->read(filePickerProvider);
  QString title = QStringLiteral("Choose a thumbnail to upload");
  QStringList filters = asset_pages::pngFilters();
  const std::optional<QString> picked = co_await picker->pickFile(std::move(title), std::move(filters));
  if (!self || !picked) co_return;
  self->drop(*picked);
}

// ---------------------------------------------------------------------------------------------

SourceUpdatePageModel::SourceUpdatePageModel(QObject* parent) : ContainerViewModel(parent) {}

SourceUpdatePageModel::~SourceUpdatePageModel() {
  // The holder lives on; what this page started ends with it.
  if (container_ && !container_->read(assetUploadProvider).is<asset_upload_state::Uninitialized>()) {
    container_->notifier(assetUploadProvider).resetAssetUpload();
  }
}

void SourceUpdatePageModel::setVersionId(qint64 id) {
  if (id == versionId_) return;
  versionId_ = id;
  if (container_ && id > 0) versionSub_ = asset_pages::holdAssetPageVersion(*container_, id);
  emit changed();
}

void SourceUpdatePageModel::attach(state::Container& c) {
  sub_ = c.listen(
      assetUploadProvider,
      [this](const auto&, const auto&) {
        ++publications_;
        emit changed();
        react();
      },
      true);
}

SourceUpdatePageModel::State SourceUpdatePageModel::state() const {
  if (!container_) return State::Uninitialized;
  return variantKind<State, State::UpdateFailed>(container_->read(assetUploadProvider));
}

bool SourceUpdatePageModel::hasError() const {
  if (!container_) return false;
  const AssetUploadState& s = container_->read(assetUploadProvider);
  if (const auto* a = s.as<asset_upload_state::WaitingForSrcFile>()) return a->error.has_value();
  if (const auto* a = s.as<asset_upload_state::SrcFileLoaded>()) return a->error.has_value();
  return s.is<asset_upload_state::UpdateFailed>();
}

QString SourceUpdatePageModel::statusText() const {
  if (!container_) return {};
  const AssetUploadState& s = container_->read(assetUploadProvider);
  if (const auto* a = s.as<asset_upload_state::SrcFileLoaded>(); a && a->error) {
    return a->error->match(
        [](const asset_upload_error::SrcUploadFailure& f) { return QString::fromStdString(f.message); },
        [](const asset_upload_error::InvalidSrcFile&) { return QStringLiteral("Source file is invalid."); },
        [](const auto&) { return QString(); });
  }
  if (s.is<asset_upload_state::Uploading>()) {
    return QStringLiteral("Please don\u2019t close Vorlane Hub while the upload is in progress.");
  }
  if (s.is<asset_upload_state::SrcUploadComplete>()) return QStringLiteral("3D model successfully uploaded.");
  if (s.is<asset_upload_state::Updating>()) {
    return QStringLiteral("Please don\u2019t close Vorlane Hub while the update is in progress.");
  }
  if (s.is<asset_upload_state::Updated>()) return QStringLiteral("Asset successfully updated.");
  if (const auto* f = s.as<asset_upload_state::UpdateFailed>()) {
    return f->error.match([](const auto& e) { return QString::fromStdString(e.message); });
  }
  return {};
}

bool SourceUpdatePageModel::statusIsError() const {
  const State s = state();
  return s == State::UpdateFailed || (s == State::SrcFileLoaded && hasError());
}

double SourceUpdatePageModel::progress() const {
  if (!container_) return 0;
  const AssetUploadState& s = container_->read(assetUploadProvider);
  if (const auto* a = s.as<asset_upload_state::Uploading>()) return a->progress;
  return s.is<asset_upload_state::SrcUploadComplete>() ? 1.0 : 0.0;
}

QString SourceUpdatePageModel::fileName() const {
  if (!container_) return {};
  return container_->read(assetUploadProvider)
      .match([](const asset_upload_state::Uninitialized&) { return QString(); },
             [](const asset_upload_state::WaitingForSrcFile&) { return QString(); },
             [](const auto& a) { return asset_pages::baseName(a.srcFilePath); });
}

QString SourceUpdatePageModel::fileIcon() const {
  if (!container_) return {};
  return container_->read(assetUploadProvider)
      .match([](const asset_upload_state::Uninitialized&) { return QString(); },
             [](const asset_upload_state::WaitingForSrcFile&) { return QString(); },
             [](const auto& a) { return assetPageKindIcon(asset_pages::uploadKindName(a.srcFileType)); });
}

void SourceUpdatePageModel::react() {
  if (publications_ == reactedTo_) return;
  reactedTo_ = publications_;
  const AssetUploadState& s = container_->read(assetUploadProvider);
  if (s.is<asset_upload_state::SrcUploadComplete>()) {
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

void SourceUpdatePageModel::askForVersion() {
  if (!container_) return;
  const ComposableVersion* version = asset_pages::versionOf(*container_, versionId_);
  if (!version) {
    asset_pages::log().severe("source page: version " + std::to_string(versionId_) + " not loaded");
    return;
  }
  try {
    container_->notifier(assetUploadProvider).updateComposable(composableId_, *version);
  } catch (const std::exception& e) {
    asset_pages::log().warning(redactForLog(e.what()));
  }
}

void SourceUpdatePageModel::retry() {
  if (state() == State::UpdateFailed) askForVersion();
}

void SourceUpdatePageModel::drop(const QString& pathOrUrl) {
  if (!container_ || state() != State::WaitingForSrcFile) return;
  try {
    container_->notifier(assetUploadProvider).srcDoneDrop(asset_pages::localPath(pathOrUrl).toStdString());
  } catch (const std::exception& e) {
    asset_pages::log().warning(redactForLog(e.what()));
  }
}

void SourceUpdatePageModel::pick(QQuickItem* context) {
  if (!container_ || state() != State::WaitingForSrcFile) return;
  launch(runPick(QPointer<SourceUpdatePageModel>(this), QPointer<QQuickItem>(context)), "source page: pick");
}

QCoro::Task<> SourceUpdatePageModel::runPick(QPointer<SourceUpdatePageModel> self, QPointer<QQuickItem>) {
  std::shared_ptr<FilePicker> picker = self->container_->read(filePickerProvider);
  QString title = QStringLiteral("Choose a 3D model to upload");
  QStringList filters = asset_pages::modelFilters();
  const std::optional<QString> picked = co_await picker->pickFile(std::move(title), std::move(filters));
  if (!self || !picked) co_return;
  self->drop(*picked);
}

}  // namespace vorlane

#include "moc_asset_page_models.cpp"
