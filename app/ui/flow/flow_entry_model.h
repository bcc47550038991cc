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

// The minimum-version wall: shown while the installed build is unsupported, with the remote
// configuration's update message.
struct MinVersionWallView {
  Q_GADGET
  QML_VALUE_TYPE(minVersionWallView)
  Q_PROPERTY(bool visible MEMBER visible)
  Q_PROPERTY(QString message MEMBER message)

 public:
  bool visible = false;
  QString message;
  bool operator==(const MinVersionWallView&) const = default;
};

class FlowEntryModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(Flow flow READ flow NOTIFY flowChanged)
  Q_PROPERTY(vorlane::MinVersionWallView wall READ wall NOTIFY wallChanged)

 public:
  // The page of the app flow.
  enum class Flow { Landing, Auth, Flatland };
  Q_ENUM(Flow)

  explicit FlowEntryModel(QObject* parent = nullptr);
  ~FlowEntryModel() override;

  Flow flow() const { return flow_; }
  const MinVersionWallView& wall() const { return wall_; }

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
  Flow flow_ = Flow::Landing;
  MinVersionWallView wall_;
};

}  // namespace vorlane
