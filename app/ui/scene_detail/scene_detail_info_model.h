#pragma once

// The status panel of a scene page: where the shown version stands (download, build, or its chip
// and time line), the version's action button, the "Multiple Scenes Found" warning, and the
// version's failures as toasts, once each.

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <QCoro/QCoroTask>

#include "app/state/composables/composable_version_state.h"
#include "app/state/container.h"
#include "app/ui/common/view_models/container_view_model.h"
#include "app/ui/common/view_models/qml_id.h"
#include "app/ui/scene_detail/scene_kit.h"

namespace vorlane {

// The panel's kinds, on a base of their own so that the snapshot before the model can name them
// (`SceneDetailInfoKinds.Progress` in QML: QML tooling of Qt 6.4 finds no enum of a base through
// the model).
class SceneDetailInfoKinds : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the kinds of the scene page's status panel")

 public:
  // The panel's left side: the version's progress, or its download's.
  enum class Left { Progress, Downloading, DownloadError };
  Q_ENUM(Left)
  // The header's button: the version's status, Cancel of a download, or its retry.
  enum class HeaderKind { Status, Cancel, RetryDownload };
  Q_ENUM(HeaderKind)

  using ContainerViewModel::ContainerViewModel;
};

// What the panel shows of the scene, its shown version and that version's download.
struct SceneDetailInfoView {
  Q_GADGET
  QML_VALUE_TYPE(sceneDetailInfoView)
  Q_PROPERTY(bool hasRecord MEMBER hasRecord)
  // Kinds as ints (see contentDisplayType.kind).
  Q_PROPERTY(int left READ leftValue)
  Q_PROPERTY(QVariantMap progress MEMBER progress)
  Q_PROPERTY(double downloadProgress MEMBER downloadProgress)
  Q_PROPERTY(QString downloadError MEMBER downloadError)
  Q_PROPERTY(QString copyableId MEMBER copyableId)
  Q_PROPERTY(bool editingEnabled MEMBER editingEnabled)
  Q_PROPERTY(bool multipleScenes MEMBER multipleScenes)
  Q_PROPERTY(QString multipleScenesText MEMBER multipleScenesText)
  Q_PROPERTY(int headerKind READ headerKindValue)
  Q_PROPERTY(QVariantMap action MEMBER action)
  Q_PROPERTY(QString composableUid MEMBER composableUid)
  Q_PROPERTY(QDateTime composableUpdatedAt MEMBER composableUpdatedAt)
  Q_PROPERTY(int contentVersion MEMBER contentVersion)
  Q_PROPERTY(QString relativeTime MEMBER relativeTime)
  Q_PROPERTY(QString platformSuffix MEMBER platformSuffix)
  Q_PROPERTY(bool openInAddon MEMBER openInAddon)

 public:
  bool hasRecord = false;
  SceneDetailInfoKinds::Left left = SceneDetailInfoKinds::Left::Progress;
  QVariantMap progress;
  double downloadProgress = 0;
  QString downloadError;
  QString copyableId;
  bool editingEnabled = false;
  bool multipleScenes = false;
  QString multipleScenesText;
  SceneDetailInfoKinds::HeaderKind headerKind = SceneDetailInfoKinds::HeaderKind::Status;
  QVariantMap action;
  QString composableUid;
  QDateTime composableUpdatedAt;
  int contentVersion = 0;
  QString relativeTime;
  QString platformSuffix;
  bool openInAddon = false;
  int leftValue() const { return static_cast<int>(left); }
  int headerKindValue() const { return static_cast<int>(headerKind); }
  bool operator==(const SceneDetailInfoView&) const = default;
};

class SceneDetailInfoModel : public SceneDetailInfoKinds {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double composableId READ composableIdNumber WRITE setComposableIdNumber NOTIFY inputChanged)
  Q_PROPERTY(double versionId READ versionIdNumber WRITE setVersionIdNumber NOTIFY inputChanged)
  // Where the toasts go.
  Q_PROPERTY(QQuickItem* context MEMBER context_ NOTIFY inputChanged)
  Q_PROPERTY(vorlane::SceneDetailInfoView state READ state NOTIFY stateChanged)

 public:
  explicit SceneDetailInfoModel(QObject* parent = nullptr);
  ~SceneDetailInfoModel() override;

  qint64 composableId() const { return composableId_; }
  double composableIdNumber() const { return qml_id::toQml(composableId_); }
  void setComposableId(qint64 id);
  void setComposableIdNumber(double id) { setComposableId(qml_id::fromQmlOrNone(id)); }
  qint64 versionId() const { return versionId_; }
  void setVersionId(qint64 id);
  // QML numbers are doubles; ids stay well inside their exact range.
  double versionIdNumber() const { return qml_id::toQml(versionId_); }
  void setVersionIdNumber(double id) { setVersionId(qml_id::fromQmlOrNone(id)); }
  const SceneDetailInfoView& state() const { return state_; }

  // Runs the action button's operation (the `operation` of `action`).
  Q_INVOKABLE void operate(vorlane::VersionKinds::Operation operation);
  Q_INVOKABLE void cancelDownload();
  Q_INVOKABLE void retryDownload();

 signals:
  void inputChanged();
  void stateChanged();

 private:
  void attach(state::Container& container) override;
  void componentComplete() override;
  // The view of this moment, published when it differs.
  void publish();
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

  void follow();
  void onVersionChanged(const ComposableVersionState& next);
  void followTestRender();
  void countMatches();
  static QCoro::Task<> countMatchesOf(SceneDetailInfoModel* self, state::WorkGuard alive, state::Container* container,
                                      std::string uid);
  static QCoro::Task<> runOperation(state::Container* container, std::int64_t versionId,
                                    VersionKinds::Operation operation);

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
  SceneDetailInfoView state_;
};

}  // namespace vorlane
