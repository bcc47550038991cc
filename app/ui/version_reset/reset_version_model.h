#pragma once

// The "Set Current Version" dialog: the scene's versions, the choice, and the reset, with the local
// scene folder moved into the backups folder first (and back when the reset fails).

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/ui/common/view_models/container_view_model.h"
#include "app/ui/common/view_models/qml_id.h"

namespace vorlane {

// The dialog's kinds, on a base of its own so that the snapshot before it can name them
// (`ResetVersionKinds.Ready` in QML: QML tooling of Qt 6.4 finds no enum of a base through the model).
class ResetVersionKinds : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the kinds of the Set Current Version dialog")

 public:
  enum class VersionsStatus { Pending, Failed, Ready };
  Q_ENUM(VersionsStatus)

  using ContainerViewModel::ContainerViewModel;
};

// One version of the dialog's list.
struct ResetVersionRow {
  Q_GADGET
  QML_VALUE_TYPE(resetVersionRow)
  // Numbers as QML holds them (exact to 2^53).
  Q_PROPERTY(double id READ idValue)
  Q_PROPERTY(double contentVersion READ contentVersionValue)
  Q_PROPERTY(QString created MEMBER created)
  Q_PROPERTY(bool failed MEMBER failed)
  Q_PROPERTY(bool current MEMBER current)
  Q_PROPERTY(bool chosen MEMBER chosen)

 public:
  qint64 id = 0;
  qint64 contentVersion = 0;
  QString created;
  bool failed = false;
  bool current = false;
  bool chosen = false;
  double idValue() const { return qml_id::toQml(id); }
  double contentVersionValue() const { return static_cast<double>(contentVersion); }
  bool operator==(const ResetVersionRow&) const = default;
};

// What the dialog shows.
struct ResetVersionView {
  Q_GADGET
  QML_VALUE_TYPE(resetVersionView)
  Q_PROPERTY(bool synced MEMBER synced)
  // A ResetVersionKinds::VersionsStatus, as an int (see contentDisplayType.kind).
  Q_PROPERTY(int versionsStatus READ versionsStatusValue)
  Q_PROPERTY(QString versionsError MEMBER versionsError)
  Q_PROPERTY(QList<vorlane::ResetVersionRow> versions MEMBER versions)
  Q_PROPERTY(QString sceneFolder MEMBER sceneFolder)
  Q_PROPERTY(QString backupsFolder MEMBER backupsFolder)
  Q_PROPERTY(bool resetting MEMBER resetting)
  // A version chosen, no reset run or running, and both folder lookups done.
  Q_PROPERTY(bool canSetVersion MEMBER canSetVersion)

 public:
  bool synced = false;
  ResetVersionKinds::VersionsStatus versionsStatus = ResetVersionKinds::VersionsStatus::Pending;
  QString versionsError;
  QList<ResetVersionRow> versions;
  QString sceneFolder;
  QString backupsFolder;
  bool resetting = false;
  bool canSetVersion = false;
  int versionsStatusValue() const { return static_cast<int>(versionsStatus); }
  bool operator==(const ResetVersionView&) const = default;
};

class ResetVersionModel : public ResetVersionKinds {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double composableId READ composableIdNumber WRITE setComposableIdNumber NOTIFY inputChanged)
  Q_PROPERTY(QString composableUid MEMBER composableUid_ NOTIFY inputChanged)
  Q_PROPERTY(QDateTime updatedAt MEMBER updatedAt_ NOTIFY inputChanged)
  Q_PROPERTY(vorlane::ResetVersionView state READ state NOTIFY stateChanged)

 public:
  explicit ResetVersionModel(QObject* parent = nullptr);
  ~ResetVersionModel() override;

  qint64 composableId() const { return composableId_; }
  double composableIdNumber() const { return qml_id::toQml(composableId_); }
  void setComposableId(qint64 id);
  void setComposableIdNumber(double id) { setComposableId(qml_id::fromQmlOrNone(id)); }
  const ResetVersionView& state() const { return state_; }
  bool synced() const { return state_.synced; }
  VersionsStatus versionsStatus() const { return state_.versionsStatus; }
  const QString& sceneFolder() const { return state_.sceneFolder; }
  bool resetting() const { return state_.resetting; }
  bool canSetVersion() const { return state_.canSetVersion; }

  Q_INVOKABLE void tapVersion(double versionNumber);
  // Runs the backup and the reset; `closeRequested` when it has ended and the dialog is still shown.
  Q_INVOKABLE void setVersion(QQuickItem* context);

 signals:
  void inputChanged();
  void stateChanged();
  void closeRequested();

 private:
  void attach(state::Container& container) override;
  void componentComplete() override;
  void startLoads();
  static QCoro::Task<> loadVersions(ResetVersionModel* self, state::WorkGuard alive, state::Container* container,
                                    std::int64_t id);
  static QCoro::Task<> findSceneFolder(ResetVersionModel* self, state::WorkGuard alive, state::Container* container,
                                       std::string uid);
  static QCoro::Task<> runReset(ResetVersionModel* self, state::WorkGuard alive, QPointer<QQuickItem> context,
                                state::Container* container, std::int64_t composableId, std::int64_t versionId,
                                std::optional<QString> sceneFolder, std::optional<QString> backupsFolder);
  void finishReset();
  void publish();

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
  // A reset ran: the dialog closes and sets no other version, however late a press comes.
  bool ended_ = false;
  state::Subscription composableSub_;
  ResetVersionView state_;
};

}  // namespace vorlane
