#pragma once

// The root flow view's model: starts and keeps the long-lived holders, carries the menu, and tells
// the view which page and overlays to show.

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include "app/state/container.h"
#include "app/ui/common/container_view_model.h"

namespace vorlane {

class FlowEntryModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString flow READ flow NOTIFY flowChanged)
  Q_PROPERTY(bool wallVisible READ wallVisible NOTIFY wallChanged)
  Q_PROPERTY(QString updateMessage READ updateMessage NOTIFY wallChanged)

 public:
  explicit FlowEntryModel(QObject* parent = nullptr);
  ~FlowEntryModel() override;

  QString flow() const { return flow_; }
  bool wallVisible() const { return wallVisible_; }
  QString updateMessage() const { return updateMessage_; }

  // The main window page has built: its update check starts (once per run).
  Q_INVOKABLE void mainWindowBuilt();
  Q_INVOKABLE bool checkForUpdates();

  // The handles the keep-alive watcher observes, in order.
  static std::vector<const state::ProviderBase*> keepAliveHandles();

 signals:
  void flowChanged();
  void wallChanged();

 private:
  void attach(state::Container& container) override;
  void keepAlive();
  void installMenu();
  void followFlow();
  void followSignIn();
  void followWall();

  std::vector<state::Subscription> subscriptions_;
  QString flow_ = QStringLiteral("landing");
  bool wallVisible_ = false;
  QString updateMessage_;
};

}  // namespace vorlane
