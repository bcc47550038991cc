#pragma once
// The settings tab's rows: the application, Blender, the add-ons, the scene folder and the two
// caches, each read from its own holder; the tab only shows them and starts their operations.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <vector>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/state/storage/storage_state.h"
#include "app/ui/blender_executable/plugin_dialog_model.h"
#include "app/ui/common/container_view_model.h"

namespace vorlane {

// A size in MB as the storage rows write it: over 1000, in "Gb" of 1000 MB; two decimals.
QString storageSizeText(double megabytes);
// A storage row's subtitle: the size text once measured, else "-".
QString storageSubtitle(const StorageState& state);
// A cache dialog has no buttons while its holder is not settled.
bool storageBusy(const StorageState& state);

// What the rows show.
struct SettingsRowsView {
  Q_GADGET
  QML_VALUE_TYPE(settingsRowsView)
  Q_PROPERTY(QString hubVersion MEMBER hubVersion)
  Q_PROPERTY(QString blenderExecutable MEMBER blenderExecutable)
  Q_PROPERTY(QString blenderVersion MEMBER blenderVersion)
  Q_PROPERTY(QString blenderProblem MEMBER blenderProblem)
  Q_PROPERTY(QString addonsPath MEMBER addonsPath)
  Q_PROPERTY(QString sceneLocation MEMBER sceneLocation)
  Q_PROPERTY(QString linkPlugin MEMBER linkPlugin)
  Q_PROPERTY(QString assetPrepPlugin MEMBER assetPrepPlugin)
  Q_PROPERTY(QString depsStorage MEMBER depsStorage)
  Q_PROPERTY(QString networkStorage MEMBER networkStorage)
  Q_PROPERTY(bool depsBusy MEMBER depsBusy)
  Q_PROPERTY(bool networkBusy MEMBER networkBusy)

 public:
  QString hubVersion;
  QString blenderExecutable;
  QString blenderVersion;
  // Why the add-ons and scenes cannot use this Blender, redacted; empty when they can.
  QString blenderProblem;
  QString addonsPath;
  QString sceneLocation;
  QString linkPlugin;
  QString assetPrepPlugin;
  QString depsStorage;
  QString networkStorage;
  bool depsBusy = true;
  bool networkBusy = true;
  bool operator==(const SettingsRowsView&) const = default;
};

class SettingsTabModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::SettingsRowsView state READ state NOTIFY stateChanged)

 public:
  // The caches the tab can empty.
  enum class Storage { Deps, Network };
  Q_ENUM(Storage)
  // The dialog an add-on's state asks for.
  enum class PluginDialog { InstallLink, UpdateLink, InstallAssetPrep, UpdateAssetPrep };
  Q_ENUM(PluginDialog)

  explicit SettingsTabModel(QObject* parent = nullptr);
  ~SettingsTabModel() override;

  const SettingsRowsView& state() const { return state_; }

  // The page is shown anew: both add-ons are probed and both caches measured again.
  Q_INVOKABLE void entered();
  // Probes the add-on again, then asks for the install or update dialog the fresh state needs.
  Q_INVOKABLE void checkPlugin(vorlane::PluginDialogModel::Plugin plugin);
  // `cleared` follows when the holder is done.
  Q_INVOKABLE void clearStorage(vorlane::SettingsTabModel::Storage storage);

 signals:
  void stateChanged();
  void pluginDialogRequested(vorlane::SettingsTabModel::PluginDialog dialog);
  void cleared(vorlane::SettingsTabModel::Storage storage);

 private:
  void attach(state::Container& container) override;
  void update();
  QCoro::Task<> runCheck(PluginDialogModel::Plugin plugin);
  QCoro::Task<> runClear(Storage storage);

  std::vector<state::Subscription> subscriptions_;
  QString hubVersion_;
  SettingsRowsView state_;
};

}  // namespace vorlane
