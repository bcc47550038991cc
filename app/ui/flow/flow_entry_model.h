#pragma once

// The root flow view's model: starts the run's kept holders and the flow's following of the sign-in
// once the landing is drawn, carries the menu, and tells the view which page and overlays to show.

#include <QtQml/qqmlregistration.h>
#include <QQmlComponent>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "app/state/container.h"
#include "app/ui/common/view_models/container_view_model.h"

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
  // The page of the flow shown, Ready; none on the landing, which the view holds itself.
  Q_PROPERTY(QQmlComponent* page READ page NOTIFY flowChanged)
  Q_PROPERTY(vorlane::MinVersionWallView wall READ wall NOTIFY wallChanged)

 public:
  // The page of the app flow.
  enum class Flow { Landing, Auth, Flatland };
  Q_ENUM(Flow)

  explicit FlowEntryModel(QObject* parent = nullptr);
  ~FlowEntryModel() override;

  Flow flow() const { return flow_; }
  QQmlComponent* page() const;
  const MinVersionWallView& wall() const { return wall_; }

  // The main window page has built: its update check starts (once per run).
  Q_INVOKABLE void mainWindowBuilt();
  Q_INVOKABLE bool checkForUpdates();

 signals:
  void flowChanged();
  void wallChanged();

 private:
  void attach(state::Container& container) override;
  void installMenu();
  void followFlow();
  void followWall();
  void show(Flow next);
  // The page of a flow, its load started on the first ask; none for the landing.
  QQmlComponent* load(Flow flow);
  QQmlComponent* pageOf(Flow flow) const;

  std::vector<state::Subscription> subscriptions_;
  Flow flow_ = Flow::Landing;
  // The flow asked for last: shown once its page has loaded.
  Flow wanted_ = Flow::Landing;
  // Loaded on the first ask, in the background, so that the root view's first frame waits for
  // the landing alone and a run that stays signed out never loads the main window. The main
  // window is asked for once the user is signed in, before the flow switches to it.
  QQmlComponent* signInPage_ = nullptr;
  QQmlComponent* mainWindowPage_ = nullptr;
  MinVersionWallView wall_;
};

}  // namespace vorlane
