#pragma once

// The status panel of a scene page: where the shown version stands (download, build, or its chip
// and time line), the version's action button, the "Multiple Scenes Found" warning, and the
// version's failures as toasts, once each.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/state/composables/composable_version_state.h"
#include "app/ui/common/container_view_model.h"
#include "app/ui/scene_detail/scene_kit.h"

namespace vorlane {

class SceneDetailInfoModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int composableId READ composableId WRITE setComposableId NOTIFY changed)
  Q_PROPERTY(double versionId READ versionIdNumber WRITE setVersionIdNumber NOTIFY changed)
  // Where the toasts go.
  Q_PROPERTY(QQuickItem* context MEMBER context_ NOTIFY changed)
  Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY changed)
  Q_PROPERTY(Left left READ left NOTIFY changed)
  Q_PROPERTY(QVariantMap progress READ progress NOTIFY changed)
  Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY changed)
  Q_PROPERTY(QString downloadError READ downloadError NOTIFY changed)
  Q_PROPERTY(QString copyableId READ copyableId NOTIFY changed)
  Q_PROPERTY(bool editingEnabled READ editingEnabled NOTIFY changed)
  Q_PROPERTY(bool multipleScenes READ multipleScenes NOTIFY changed)
  Q_PROPERTY(QString multipleScenesText READ multipleScenesText NOTIFY changed)
  Q_PROPERTY(HeaderKind headerKind READ headerKind NOTIFY changed)
  Q_PROPERTY(QVariantMap action READ action NOTIFY changed)
  Q_PROPERTY(QString composableUid READ composableUid NOTIFY changed)
  Q_PROPERTY(QDateTime composableUpdatedAt READ composableUpdatedAt NOTIFY changed)
  Q_PROPERTY(int contentVersion READ contentVersion NOTIFY changed)
  Q_PROPERTY(QString relativeTime READ relativeTime NOTIFY changed)
  Q_PROPERTY(QString platformSuffix READ platformSuffix NOTIFY changed)
  Q_PROPERTY(bool openInAddon READ openInAddon NOTIFY changed)

 public:
  // The panel's left side: the version's progress, or its download's.
  enum class Left { Progress, Downloading, DownloadError };
  Q_ENUM(Left)
  // The header's button: the version's status, Cancel of a download, or its retry.
  enum class HeaderKind { Status, Cancel, RetryDownload };
  Q_ENUM(HeaderKind)

  explicit SceneDetailInfoModel(QObject* parent = nullptr);
  ~SceneDetailInfoModel() override;

  int composableId() const { return static_cast<int>(composableId_); }
  void setComposableId(int id);
  qint64 versionId() const { return versionId_; }
  void setVersionId(qint64 id);
  // QML numbers are doubles; ids stay well inside their exact range.
  double versionIdNumber() const { return static_cast<double>(versionId_); }
  void setVersionIdNumber(double id) { setVersionId(static_cast<qint64>(id)); }
  bool hasRecord() const;
  Left left() const;
  QVariantMap progress() const;
  double downloadProgress() const;
  QString downloadError() const;
  QString copyableId() const;
  bool editingEnabled() const;
  bool multipleScenes() const { return matchCount_ && *matchCount_ > 1; }
  QString multipleScenesText() const;
  HeaderKind headerKind() const;
  QVariantMap action() const;
  QString composableUid() const;
  QDateTime composableUpdatedAt() const;
  int contentVersion() const;
  QString relativeTime() const;
  QString platformSuffix() const;
  bool openInAddon() const;

  // Runs the action button's operation (the `operation` of `action`).
  Q_INVOKABLE void operate(vorlane::VersionKinds::Operation operation);
  Q_INVOKABLE void cancelDownload();
  Q_INVOKABLE void retryDownload();

 signals:
  void changed();

 private:
  void attach(state::Container& container) override;
  void componentComplete() override;
  void follow();
  void onVersionChanged(const ComposableVersionState& next);
  void followTestRender();
  void countMatches();
  static QCoro::Task<> countMatchesOf(QPointer<SceneDetailInfoModel> self, state::Container* container, std::string uid);
  static QCoro::Task<> runOperation(QPointer<SceneDetailInfoModel> self, state::Container* container,
                                    std::int64_t versionId, VersionKinds::Operation operation);

  std::int64_t composableId_ = 0;
  std::int64_t versionId_ = 0;
  QPointer<QQuickItem> context_;
  bool started_ = false;
  state::Subscription scene_;
  state::Subscription version_;
  state::Subscription download_;
  state::Subscription plugin_;
  state::Subscription location_;
  state::Subscription testRender_;
  std::int64_t testRenderId_ = 0;
  // The version uid counted, and its count once known (none while counting or after a failure).
  std::string matchKey_;
  std::optional<int> matchCount_;
  // The failure last toasted, by kind and time.
  std::optional<std::pair<std::size_t, std::int64_t>> toasted_;
};

}  // namespace vorlane
