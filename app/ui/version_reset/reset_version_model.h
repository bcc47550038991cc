#pragma once

// The "Set Current Version" dialog: the scene's versions, the choice, and the reset, with the local
// scene folder moved into the backups folder first (and back when the reset fails).

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/ui/common/container_view_model.h"

namespace vorlane {

class ResetVersionModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int composableId READ composableId WRITE setComposableId NOTIFY changed)
  Q_PROPERTY(QString composableUid MEMBER composableUid_ NOTIFY changed)
  Q_PROPERTY(QDateTime updatedAt MEMBER updatedAt_ NOTIFY changed)
  Q_PROPERTY(bool synced READ synced NOTIFY changed)
  Q_PROPERTY(VersionsStatus versionsStatus READ versionsStatus NOTIFY changed)
  Q_PROPERTY(QString versionsError READ versionsError NOTIFY changed)
  // {id, contentVersion, created, failed, current, chosen} per version.
  Q_PROPERTY(QVariantList versions READ versions NOTIFY changed)
  Q_PROPERTY(QString sceneFolder READ sceneFolder NOTIFY changed)
  Q_PROPERTY(QString backupsFolder READ backupsFolder NOTIFY changed)
  Q_PROPERTY(bool resetting READ resetting NOTIFY changed)
  Q_PROPERTY(bool canSetVersion READ canSetVersion NOTIFY changed)

 public:
  enum class VersionsStatus { Pending, Failed, Ready };
  Q_ENUM(VersionsStatus)

  explicit ResetVersionModel(QObject* parent = nullptr);
  ~ResetVersionModel() override;

  int composableId() const { return static_cast<int>(composableId_); }
  void setComposableId(int id) { composableId_ = id; }
  bool synced() const;
  VersionsStatus versionsStatus() const;
  QString versionsError() const { return versionsError_; }
  QVariantList versions() const;
  QString sceneFolder() const { return sceneFolder_.value_or(QString()); }
  QString backupsFolder() const { return backupsFolder_.value_or(QString()); }
  bool resetting() const { return resetting_; }
  // A version chosen, no reset running, and both folder lookups done.
  bool canSetVersion() const;

  Q_INVOKABLE void tapVersion(qint64 versionId);
  // Runs the backup and the reset; `closeRequested` when it has ended and the dialog is still shown.
  Q_INVOKABLE void setVersion(QQuickItem* context);

 signals:
  void changed();
  void closeRequested();

 private:
  void attach(state::Container& container) override;
  void componentComplete() override;
  void startLoads();
  static QCoro::Task<> loadVersions(QPointer<ResetVersionModel> self, state::Container* container, std::int64_t id);
  static QCoro::Task<> findSceneFolder(QPointer<ResetVersionModel> self, state::Container* container, std::string uid);
  static QCoro::Task<> runReset(QPointer<ResetVersionModel> self, QPointer<QQuickItem> context,
                                state::Container* container, std::int64_t composableId, std::int64_t versionId,
                                std::optional<QString> sceneFolder, std::optional<QString> backupsFolder);
  void finishReset();

  struct Version;
  std::int64_t composableId_ = 0;
  QString composableUid_;
  QDateTime updatedAt_;
  bool versionsLoaded_ = false;
  std::optional<QString> versionsFailure_;
  QString versionsError_;
  std::shared_ptr<std::vector<Version>> versions_;
  std::optional<std::int64_t> chosen_;
  bool sceneFolderKnown_ = false;
  std::optional<QString> sceneFolder_;
  std::optional<QString> backupsFolder_;
  bool resetting_ = false;
  state::Subscription composableSub_;
};

}  // namespace vorlane
