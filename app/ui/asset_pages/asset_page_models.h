#pragma once

// The view models of the asset pages: the new-asset page over the new-asset form, and the
// thumbnail and source update pages over their holders. Each page's uploads end with the page.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/ui/common/container_view_model.h"

namespace vorlane {

// The model kind of a file name as the pages show it: "glb", "blender", "blendZip", "usdz" or "".
QString assetPageKindOf(const QString& path);
// The icon of a chosen model of that kind.
QString assetPageKindIcon(const QString& kind);

class NewAssetPageModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
  Q_PROPERTY(SrcState srcState READ srcState NOTIFY changed)
  Q_PROPERTY(QString srcError READ srcError NOTIFY changed)
  Q_PROPERTY(QString srcFileName READ srcFileName NOTIFY changed)
  Q_PROPERTY(QString srcIcon READ srcIcon NOTIFY changed)
  Q_PROPERTY(double srcProgress READ srcProgress NOTIFY changed)
  Q_PROPERTY(bool thumbnailEnabled READ thumbnailEnabled NOTIFY changed)
  Q_PROPERTY(ThumbnailState thumbnailState READ thumbnailState NOTIFY changed)
  Q_PROPERTY(QUrl thumbnailUrl READ thumbnailUrl NOTIFY changed)
  Q_PROPERTY(QString backgroundHex READ backgroundHex NOTIFY changed)
  Q_PROPERTY(bool creating READ creating NOTIFY changed)
  Q_PROPERTY(bool createEnabled READ createEnabled NOTIFY changed)

 public:
  // The model file; Loaded only without an error. Both kinds share keys: QML names them with
  // their kind (`NewAssetPageModel.SrcState.Waiting`), the only way they are registered.
  enum class SrcState { Waiting, Loaded, Uploading, Complete };
  Q_ENUM(SrcState)
  // In the order of the thumbnail upload state's variants.
  enum class ThumbnailState { Waiting, Loading, FileLoaded, Uploading, UploadComplete };
  Q_ENUM(ThumbnailState)

  explicit NewAssetPageModel(QObject* parent = nullptr);
  ~NewAssetPageModel() override;

  SrcState srcState() const;
  QString srcError() const;
  QString srcFileName() const;
  QString srcIcon() const;
  double srcProgress() const;
  bool thumbnailEnabled() const;
  ThumbnailState thumbnailState() const;
  QUrl thumbnailUrl() const;
  QString backgroundHex() const;
  bool creating() const;
  // The button is enabled exactly when a press would pass the form's checks.
  bool createEnabled() const;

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
  void changed();
  // The page is done: after a creation, or after "Cancel".
  void finished(bool created);

 private:
  void attach(state::Container& container) override;
  static QCoro::Task<> runPickModel(QPointer<NewAssetPageModel> self, QPointer<QQuickItem> context);
  static QCoro::Task<> runPickThumbnail(QPointer<NewAssetPageModel> self, QPointer<QQuickItem> context);
  static QCoro::Task<> runThumbnail(QPointer<NewAssetPageModel> self, QPointer<QQuickItem> context, QString path,
                                    std::uint64_t turn);
  static QCoro::Task<> runCreate(QPointer<NewAssetPageModel> self, QPointer<QQuickItem> context);

  state::Subscription formSub_;
  std::uint64_t thumbnailTurn_ = 0;
  bool done_ = false;
};

class ThumbnailUpdatePageModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(qint64 versionId READ versionId WRITE setVersionId NOTIFY changed)
  Q_PROPERTY(State state READ state NOTIFY changed)
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  Q_PROPERTY(bool statusIsError READ statusIsError NOTIFY changed)
  Q_PROPERTY(QUrl imageUrl READ imageUrl NOTIFY changed)
  Q_PROPERTY(QString backgroundHex READ backgroundHex NOTIFY changed)
  Q_PROPERTY(bool acceptsClick READ acceptsClick NOTIFY changed)
  Q_PROPERTY(bool acceptsDrop READ acceptsDrop NOTIFY changed)

 public:
  // In the order of the image update state's variants.
  enum class State { Waiting, FileLoaded, Uploading, Updating, Updated, UpdateFailed };
  Q_ENUM(State)

  explicit ThumbnailUpdatePageModel(QObject* parent = nullptr);
  ~ThumbnailUpdatePageModel() override;

  qint64 versionId() const { return versionId_; }
  void setVersionId(qint64 id);
  State state() const;
  QString statusText() const;
  bool statusIsError() const;
  QUrl imageUrl() const;
  QString backgroundHex() const;
  bool acceptsClick() const;
  bool acceptsDrop() const;

  Q_INVOKABLE void drop(const QString& pathOrUrl);
  Q_INVOKABLE void pick(QQuickItem* context);

 signals:
  void changed();
  void shakeRequested();
  void closeRequested();

 private:
  void attach(state::Container& container) override;
  void react();
  static QCoro::Task<> runDrop(QPointer<ThumbnailUpdatePageModel> self, QString path);
  static QCoro::Task<> runPick(QPointer<ThumbnailUpdatePageModel> self, QPointer<QQuickItem> context);
  static QCoro::Task<> runUpdate(QPointer<ThumbnailUpdatePageModel> self, std::int64_t versionId);

  qint64 versionId_ = 0;
  state::Subscription versionSub_;
  state::Subscription sub_;
  QString reacted_;
};

class SourceUpdatePageModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(qint64 composableId MEMBER composableId_ NOTIFY changed)
  Q_PROPERTY(qint64 versionId READ versionId WRITE setVersionId NOTIFY changed)
  Q_PROPERTY(State state READ state NOTIFY changed)
  Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  Q_PROPERTY(bool statusIsError READ statusIsError NOTIFY changed)
  Q_PROPERTY(double progress READ progress NOTIFY changed)
  Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
  Q_PROPERTY(QString fileIcon READ fileIcon NOTIFY changed)

 public:
  // In the order of the asset upload state's variants.
  enum class State { Uninitialized, WaitingForSrcFile, SrcFileLoaded, Uploading, SrcUploadComplete, Updating, Updated,
                     UpdateFailed };
  Q_ENUM(State)

  explicit SourceUpdatePageModel(QObject* parent = nullptr);
  ~SourceUpdatePageModel() override;

  qint64 versionId() const { return versionId_; }
  void setVersionId(qint64 id);
  State state() const;
  bool hasError() const;
  QString statusText() const;
  bool statusIsError() const;
  double progress() const;
  QString fileName() const;
  QString fileIcon() const;

  Q_INVOKABLE void drop(const QString& pathOrUrl);
  Q_INVOKABLE void pick(QQuickItem* context);
  Q_INVOKABLE void retry();

 signals:
  void changed();
  void shakeRequested();
  void closeRequested();

 private:
  void attach(state::Container& container) override;
  void react();
  void askForVersion();
  static QCoro::Task<> runPick(QPointer<SourceUpdatePageModel> self, QPointer<QQuickItem> context);

  qint64 composableId_ = 0;
  qint64 versionId_ = 0;
  state::Subscription versionSub_;
  state::Subscription sub_;
  std::uint64_t reactedTo_ = 0;
  std::uint64_t publications_ = 0;
};

}  // namespace vorlane
