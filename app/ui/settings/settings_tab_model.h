#pragma once
// The settings tab's rows: the application, Blender, the add-ons, the scene folder and the two
// caches, each read from its own holder; the tab only shows them and starts their operations.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/state/storage/storage_state.h"
#include "app/ui/common/container_view_model.h"

namespace vorlane {

// A size in MB as the storage rows write it: over 1000, in "Gb" of 1000 MB; two decimals.
QString storageSizeText(double megabytes);
// A storage row's subtitle: the size text once measured, else "-".
QString storageSubtitle(const StorageState& state);
// A cache dialog has no buttons while its holder is not settled.
bool storageBusy(const StorageState& state);

class SettingsTabModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString hubVersion READ hubVersion NOTIFY changed)
  Q_PROPERTY(QString blenderExecutable READ blenderExecutable NOTIFY changed)
  Q_PROPERTY(QString blenderVersion READ blenderVersion NOTIFY changed)
  Q_PROPERTY(QString addonsPath READ addonsPath NOTIFY changed)
  Q_PROPERTY(QString sceneLocation READ sceneLocation NOTIFY changed)
  Q_PROPERTY(QString linkPlugin READ linkPlugin NOTIFY changed)
  Q_PROPERTY(QString assetPrepPlugin READ assetPrepPlugin NOTIFY changed)
  Q_PROPERTY(QString depsStorage READ depsStorage NOTIFY changed)
  Q_PROPERTY(QString networkStorage READ networkStorage NOTIFY changed)
  Q_PROPERTY(bool depsBusy READ depsBusy NOTIFY changed)
  Q_PROPERTY(bool networkBusy READ networkBusy NOTIFY changed)

 public:
  explicit SettingsTabModel(QObject* parent = nullptr);
  ~SettingsTabModel() override;

  QString hubVersion() const { return hubVersion_; }
  QString blenderExecutable() const { return blenderExecutable_; }
  QString blenderVersion() const { return blenderVersion_; }
  QString addonsPath() const { return addonsPath_; }
  QString sceneLocation() const { return sceneLocation_; }
  QString linkPlugin() const { return linkPlugin_; }
  QString assetPrepPlugin() const { return assetPrepPlugin_; }
  QString depsStorage() const { return depsStorage_; }
  QString networkStorage() const { return networkStorage_; }
  bool depsBusy() const { return depsBusy_; }
  bool networkBusy() const { return networkBusy_; }

  // The page is shown anew: both add-ons are probed and both caches measured again.
  Q_INVOKABLE void entered();
  // Probes the add-on ("link" or "assetPrep") again, then asks for its install or update dialog.
  Q_INVOKABLE void checkPlugin(const QString& plugin);
  // "deps" or "network"; `cleared` follows when the holder is done.
  Q_INVOKABLE void clearStorage(const QString& storage);

 signals:
  void changed();
  // "installLink", "updateLink", "installAssetPrep" or "updateAssetPrep".
  void pluginDialogRequested(const QString& dialog);
  void cleared(const QString& storage);

 private:
  void attach(state::Container& container) override;
  void update();
  QCoro::Task<> runCheck(QString plugin);
  QCoro::Task<> runClear(QString storage);

  std::vector<state::Subscription> subscriptions_;
  QString hubVersion_;
  QString blenderExecutable_;
  QString blenderVersion_;
  QString addonsPath_;
  QString sceneLocation_;
  QString linkPlugin_;
  QString assetPrepPlugin_;
  QString depsStorage_;
  QString networkStorage_;
  bool depsBusy_ = true;
  bool networkBusy_ = true;
};

}  // namespace vorlane
