#pragma once

// The view models of the asset pages: the new-asset page over the new-asset form, and the
// thumbnail and source update pages over their holders. Each page's uploads end with the page.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>

#include <cstdint>

#include <QCoro/QCoroTask>

#include "app/state/asset_upload/models/asset_upload_dialog_state.h"
#include "app/state/asset_upload/models/asset_upload_state.h"
#include "app/state/asset_upload/models/image_update_state.h"
#include "app/state/container.h"
#include "app/ui/common/view_models/container_view_model.h"
#include "app/ui/common/view_models/qml_id.h"

namespace vorlane {

// The model kind of a file name as the pages show it: "glb", "blender", "blendZip", "usdz" or "".
QString assetPageKindOf(const QString& path);
// The icon of a chosen model of that kind.
QString assetPageKindIcon(const QString& kind);

// The kinds of each page, on a base of their own so that the page's snapshot before the model can
// name them (`NewAssetPageKinds.SrcState.Waiting` in QML: QML tooling of Qt 6.4 finds no enum of a
// base through the model).
class NewAssetPageKinds : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the kinds of the new-asset page")
  Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")

 public:
  // The model file; Loaded only without an error. Both kinds share keys: QML names them with
  // their kind, the only way they are registered.
  enum class SrcState { Waiting, Loaded, Uploading, Complete };
  Q_ENUM(SrcState)
  // In the order of the thumbnail upload state's variants.
  enum class ThumbnailState { Waiting, Loading, FileLoaded, Uploading, UploadComplete };
  Q_ENUM(ThumbnailState)

  using ContainerViewModel::ContainerViewModel;
};

// What the new-asset page shows of the form.
struct NewAssetPageView {
  Q_GADGET
  QML_VALUE_TYPE(newAssetPageView)
  // Kinds as ints (see contentDisplayType.kind).
  Q_PROPERTY(int srcState READ srcStateValue)
  Q_PROPERTY(QString srcError MEMBER srcError)
  Q_PROPERTY(QString srcFileName MEMBER srcFileName)
  Q_PROPERTY(QString srcIcon MEMBER srcIcon)
  Q_PROPERTY(double srcProgress MEMBER srcProgress)
  Q_PROPERTY(bool thumbnailEnabled MEMBER thumbnailEnabled)
  Q_PROPERTY(int thumbnailState READ thumbnailStateValue)
  Q_PROPERTY(QUrl thumbnailUrl MEMBER thumbnailUrl)
  Q_PROPERTY(QString backgroundHex MEMBER backgroundHex)
  Q_PROPERTY(bool creating MEMBER creating)
  Q_PROPERTY(bool createEnabled MEMBER createEnabled)

 public:
  NewAssetPageKinds::SrcState srcState = NewAssetPageKinds::SrcState::Waiting;
  QString srcError;
  QString srcFileName;
  QString srcIcon;
  double srcProgress = 0;
  bool thumbnailEnabled = false;
  NewAssetPageKinds::ThumbnailState thumbnailState = NewAssetPageKinds::ThumbnailState::Waiting;
  QUrl thumbnailUrl;
  QString backgroundHex;
  bool creating = false;
  // Exactly when a press would pass the form's checks.
  bool createEnabled = false;
  int srcStateValue() const { return static_cast<int>(srcState); }
  int thumbnailStateValue() const { return static_cast<int>(thumbnailState); }
  bool operator==(const NewAssetPageView&) const = default;

  // A page that is done offers no creation.
  static NewAssetPageView of(const AssetUploadDialogFormState& form, bool done);
};

class NewAssetPageModel : public NewAssetPageKinds {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::NewAssetPageView state READ state NOTIFY stateChanged)

 public:
  explicit NewAssetPageModel(QObject* parent = nullptr);
  ~NewAssetPageModel() override;

  const NewAssetPageView& state() const { return state_; }

  // A picked or dropped model: loaded when its kind is known; otherwise an error toast.
  Q_INVOKABLE void loadModel(const QString& pathOrUrl, QQuickItem* context);
  Q_INVOKABLE void pickModel(QQuickItem* context);
  Q_INVOKABLE void deleteModel();
  Q_INVOKABLE void updateName(const QString& text);
  Q_INVOKABLE void updateDescription(const QString& text);
  Q_INVOKABLE void setThumbnailEnabled(bool enabled);
  Q_INVOKABLE void chooseThumbnail(const QString& pathOrUrl, QQuickItem* context);
  Q_INVOKABLE void pickThumbnail(QQuickItem* context);
  Q_INVOKABLE void deleteThumbnail();
  Q_INVOKABLE void create(QQuickItem* context);
  Q_INVOKABLE void cancel();

 signals:
  void stateChanged();
  // The page is done: after a creation, or after "Cancel".
  void finished(bool created);

 private:
  void attach(state::Container& container) override;
  void finish(bool created);
  static QCoro::Task<> runPickModel(NewAssetPageModel* self, state::WorkGuard alive, QPointer<QQuickItem> context);
  static QCoro::Task<> runPickThumbnail(NewAssetPageModel* self, state::WorkGuard alive, QPointer<QQuickItem> context);
  static QCoro::Task<> runThumbnail(NewAssetPageModel* self, state::WorkGuard turn, QPointer<QQuickItem> context,
                                    QString path);
  static QCoro::Task<> runCreate(NewAssetPageModel* self, state::WorkGuard alive, QPointer<QQuickItem> context);

  state::Subscription formSub_;
  NewAssetPageView state_;
  state::WorkTurns thumbnails_;  // a later pick, a removal or the closing supersedes one
  bool done_ = false;
};

class ThumbnailUpdatePageKinds : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the kinds of the thumbnail update page")

 public:
  // In the order of the image update state's variants.
  enum class State { Waiting, FileLoaded, Uploading, Updating, Updated, UpdateFailed };
  Q_ENUM(State)

  using ContainerViewModel::ContainerViewModel;
};

// What the thumbnail update page shows of its holder.
struct ThumbnailUpdatePageView {
  Q_GADGET
  QML_VALUE_TYPE(thumbnailUpdatePageView)
  // A ThumbnailUpdatePageKinds::State, as an int (see contentDisplayType.kind).
  Q_PROPERTY(int kind READ kindValue)
  Q_PROPERTY(QString statusText MEMBER statusText)
  Q_PROPERTY(bool statusIsError MEMBER statusIsError)
  Q_PROPERTY(QUrl imageUrl MEMBER imageUrl)
  Q_PROPERTY(QString backgroundHex MEMBER backgroundHex)
  Q_PROPERTY(bool acceptsClick MEMBER acceptsClick)
  Q_PROPERTY(bool acceptsDrop MEMBER acceptsDrop)

 public:
  ThumbnailUpdatePageKinds::State kind = ThumbnailUpdatePageKinds::State::Waiting;
  QString statusText;
  bool statusIsError = false;
  QUrl imageUrl;
  QString backgroundHex;
  bool acceptsClick = true;
  bool acceptsDrop = true;
  int kindValue() const { return static_cast<int>(kind); }
  bool operator==(const ThumbnailUpdatePageView&) const = default;

  static ThumbnailUpdatePageView of(const ImageUpdateState& state);
};

class ThumbnailUpdatePageModel : public ThumbnailUpdatePageKinds {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double versionId READ versionIdNumber WRITE setVersionIdNumber NOTIFY versionIdChanged)
  Q_PROPERTY(vorlane::ThumbnailUpdatePageView state READ state NOTIFY stateChanged)

 public:
  explicit ThumbnailUpdatePageModel(QObject* parent = nullptr);
  ~ThumbnailUpdatePageModel() override;

  qint64 versionId() const { return versionId_; }
  void setVersionId(qint64 id);
  double versionIdNumber() const { return qml_id::toQml(versionId_); }
  void setVersionIdNumber(double id) { setVersionId(qml_id::fromQmlOrNone(id)); }
  const ThumbnailUpdatePageView& state() const { return state_; }

  Q_INVOKABLE void drop(const QString& pathOrUrl);
  Q_INVOKABLE void pick(QQuickItem* context);

 signals:
  void versionIdChanged();
  void stateChanged();
  void shakeRequested();
  void closeRequested();

 private:
  void attach(state::Container& container) override;
  void react();
  static QCoro::Task<> runDrop(ThumbnailUpdatePageModel* self, QString path);
  static QCoro::Task<> runPick(ThumbnailUpdatePageModel* self, state::WorkGuard alive, QPointer<QQuickItem> context);
  static QCoro::Task<> runUpdate(ThumbnailUpdatePageModel* self, state::WorkGuard alive, std::int64_t versionId);

  qint64 versionId_ = 0;
  state::Subscription versionSub_;
  state::Subscription viewSub_;
  state::Subscription sub_;
  ThumbnailUpdatePageView state_;
  QString reacted_;
};

class SourceUpdatePageKinds : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the kinds of the source update page")

 public:
  // In the order of the asset upload state's variants.
  enum class State {
    Uninitialized,
    WaitingForSrcFile,
    SrcFileLoaded,
    Uploading,
    SrcUploadComplete,
    Updating,
    Updated,
    UpdateFailed
  };
  Q_ENUM(State)

  using ContainerViewModel::ContainerViewModel;
};

// What the source update page shows of the upload holder.
struct SourceUpdatePageView {
  Q_GADGET
  QML_VALUE_TYPE(sourceUpdatePageView)
  // A SourceUpdatePageKinds::State, as an int (see contentDisplayType.kind).
  Q_PROPERTY(int kind READ kindValue)
  Q_PROPERTY(bool hasError MEMBER hasError)
  Q_PROPERTY(QString statusText MEMBER statusText)
  Q_PROPERTY(bool statusIsError MEMBER statusIsError)
  Q_PROPERTY(double progress MEMBER progress)
  Q_PROPERTY(QString fileName MEMBER fileName)
  Q_PROPERTY(QString fileIcon MEMBER fileIcon)

 public:
  SourceUpdatePageKinds::State kind = SourceUpdatePageKinds::State::Uninitialized;
  bool hasError = false;
  QString statusText;
  bool statusIsError = false;
  double progress = 0;
  QString fileName;
  QString fileIcon;
  int kindValue() const { return static_cast<int>(kind); }
  bool operator==(const SourceUpdatePageView&) const = default;

  static SourceUpdatePageView of(const AssetUploadState& state);
};

class SourceUpdatePageModel : public SourceUpdatePageKinds {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double composableId READ composableIdNumber WRITE setComposableIdNumber NOTIFY composableIdChanged)
  Q_PROPERTY(double versionId READ versionIdNumber WRITE setVersionIdNumber NOTIFY versionIdChanged)
  Q_PROPERTY(vorlane::SourceUpdatePageView state READ state NOTIFY stateChanged)

 public:
  explicit SourceUpdatePageModel(QObject* parent = nullptr);
  ~SourceUpdatePageModel() override;

  qint64 versionId() const { return versionId_; }
  void setVersionId(qint64 id);
  double versionIdNumber() const { return qml_id::toQml(versionId_); }
  void setVersionIdNumber(double id) { setVersionId(qml_id::fromQmlOrNone(id)); }
  double composableIdNumber() const { return qml_id::toQml(composableId_); }
  void setComposableIdNumber(double id) {
    const std::int64_t next = qml_id::fromQmlOrNone(id);
    if (next == composableId_) return;
    composableId_ = next;
    emit composableIdChanged();
  }
  const SourceUpdatePageView& state() const { return state_; }

  Q_INVOKABLE void drop(const QString& pathOrUrl);
  Q_INVOKABLE void pick(QQuickItem* context);
  Q_INVOKABLE void retry();

 signals:
  void composableIdChanged();
  void versionIdChanged();
  void stateChanged();
  void shakeRequested();
  void closeRequested();

 private:
  void attach(state::Container& container) override;
  void react();
  void askForVersion();
  static QCoro::Task<> runPick(SourceUpdatePageModel* self, state::WorkGuard alive, QPointer<QQuickItem> context);

  qint64 composableId_ = 0;
  qint64 versionId_ = 0;
  state::Subscription versionSub_;
  state::Subscription viewSub_;
  state::Subscription sub_;
  SourceUpdatePageView state_;
  std::uint64_t reactedTo_ = 0;
  std::uint64_t publications_ = 0;
};

}  // namespace vorlane
