#pragma once

// What an add-on install or update dialog observes: its add-on's install progress and last
// failure, kept alive while the dialog is shown and discarded with it, so the next dialog starts
// afresh. Also the Set Blender Path entry: the dialog's answer goes to the executable holder.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/ui/common/container_view_model.h"

namespace vorlane {

class PluginDialogModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  // Set once, when the dialog is made.
  Q_PROPERTY(Plugin plugin READ plugin WRITE setPlugin NOTIFY pluginChanged)
  Q_PROPERTY(InstallState installState READ installState NOTIFY installStateChanged)
  Q_PROPERTY(QString repositoryAddress READ repositoryAddress NOTIFY pluginChanged)
  // Why no install can run in the chosen Blender, redacted; empty when one can.
  Q_PROPERTY(QString blenderProblem READ blenderProblem NOTIFY blenderProblemChanged)

 public:
  // The add-ons of the Blender executable.
  enum class Plugin { Link, AssetPrep };
  Q_ENUM(Plugin)
  // The add-on's install, as its holder keeps it.
  enum class InstallState { Idle, Installing, Failed };
  Q_ENUM(InstallState)

  explicit PluginDialogModel(QObject* parent = nullptr);
  ~PluginDialogModel() override;

  Plugin plugin() const { return plugin_; }
  void setPlugin(Plugin plugin);
  InstallState installState() const { return installState_; }
  QString repositoryAddress() const;
  QString blenderProblem() const { return blenderProblem_; }

  // Runs the install; `installed` is emitted when it succeeded and the dialog should close.
  Q_INVOKABLE void install();
  // The last failure's text, or the add-on's fallback when there is none; redacted, as it is copied.
  Q_INVOKABLE QString errorText() const;

 signals:
  void pluginChanged();
  void installStateChanged();
  void blenderProblemChanged();
  void installed();

 private:
  void attach(state::Container& container) override;
  void follow();
  bool isLink() const { return plugin_ == Plugin::Link; }

  Plugin plugin_ = Plugin::Link;
  InstallState installState_ = InstallState::Idle;
  std::optional<std::string> error_;
  state::Subscription stateSubscription_;
  state::Subscription errorSubscription_;
  state::Subscription blenderSubscription_;
  QString blenderProblem_;
};

// Shows the "Set Blender Path" dialog over the window of `context`: true for "Manual", false for
// "Auto", none when it was closed without an answer.
QCoro::Task<std::optional<bool>> showSetBlenderPathDialog(QPointer<QQuickItem> context);

class BlenderPathModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT

 public:
  using ContainerViewModel::ContainerViewModel;
  // Asks "Manual" or "Auto" over the window of `context` and hands the answer on; a picked file
  // that is not Blender is named in an error toast there.
  Q_INVOKABLE void choose(QQuickItem* context);

 private:
  void attach(state::Container&) override {}
};

}  // namespace vorlane
