#pragma once

// One scene's page: which version it shows (and the loads that bring it in), its tabs and take
// feed id, and the scene the export dialogs act on.

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "app/state/container.h"
#include "app/ui/common/view_models/container_view_model.h"
#include "app/ui/common/view_models/qml_id.h"
#include "app/ui/scene_detail/scene_detail_tables.h"

namespace vorlane {

// The page's kinds, on a base of their own so that the snapshot before the model can name them
// (`SceneDetailKinds.Versioned` in QML: QML tooling of Qt 6.4 finds no enum of a base through the
// model).
class SceneDetailKinds : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the kinds of the scene page")

 public:
  // What the page's body shows; NotFound: the service has no such scene.
  enum class Body { Empty, Loading, Error, NotFound, Versioned };
  Q_ENUM(Body)
  // The list under the tab bar.
  enum class Tab { Takes, Renders, SceneFiles };
  Q_ENUM(Tab)

  using ContainerViewModel::ContainerViewModel;
};

// One tab of the page.
struct SceneDetailTab {
  Q_GADGET
  QML_VALUE_TYPE(sceneDetailTab)
  // Its SceneDetailKinds::Tab, as an int (see contentDisplayType.kind).
  Q_PROPERTY(int key MEMBER key)
  // Names its items.
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QString label MEMBER label)

 public:
  int key = 0;
  QString name;
  QString label;
  bool operator==(const SceneDetailTab&) const = default;
};

// What the page shows of its scene and the version it shows.
struct SceneDetailView {
  Q_GADGET
  QML_VALUE_TYPE(sceneDetailView)
  // The scene's own uid once its record is there, else the peek's.
  Q_PROPERTY(QString composableUid MEMBER composableUid)
  Q_PROPERTY(QString sceneName MEMBER sceneName)
  // Kinds as ints (see contentDisplayType.kind).
  Q_PROPERTY(int body READ bodyValue)
  Q_PROPERTY(QString errorMessage MEMBER errorMessage)
  Q_PROPERTY(double shownVersionId READ shownVersionNumber)
  // The take list's version: the scene's current one, else the shown one.
  Q_PROPERTY(double takesVersionId READ takesVersionNumber)
  // In order.
  Q_PROPERTY(QList<vorlane::SceneDetailTab> tabs MEMBER tabs)
  Q_PROPERTY(int tabMode READ tabModeValue)

 public:
  QString composableUid;
  QString sceneName;
  SceneDetailKinds::Body body = SceneDetailKinds::Body::Loading;
  QString errorMessage;
  qint64 shownVersionId = 0;
  qint64 takesVersionId = 0;
  QList<SceneDetailTab> tabs;
  SceneDetailKinds::Tab tabMode = SceneDetailKinds::Tab::Takes;
  QString takeRequestId;
  int bodyValue() const { return static_cast<int>(body); }
  double shownVersionNumber() const { return qml_id::toQml(shownVersionId); }
  double takesVersionNumber() const { return qml_id::toQml(takesVersionId); }
  int tabModeValue() const { return static_cast<int>(tabMode); }
  bool operator==(const SceneDetailView&) const = default;
};

class SceneDetailModel : public SceneDetailKinds {
  Q_OBJECT
  QML_ELEMENT
  // The peek the scenes list opened the page with; the uid and times may be left out.
  Q_PROPERTY(double composableId READ composableIdNumber WRITE setComposableIdNumber NOTIFY inputChanged)
  Q_PROPERTY(QString composableUid MEMBER composableUid_ WRITE setComposableUid NOTIFY inputChanged)
  Q_PROPERTY(QDateTime updatedAt MEMBER updatedAt_ NOTIFY inputChanged)
  // {id, updatedAt} of the versions the peek summarises. Rows that script builds: Qt 6.4 makes no
  // value type from a script object, so they stay a variant list.
  Q_PROPERTY(QVariantList versionPeeks MEMBER versionPeeks_ NOTIFY inputChanged)
  // The name the list showed: the header's until the scene's own record is there.
  Q_PROPERTY(QString peekName MEMBER peekName_ WRITE setPeekName NOTIFY inputChanged)
  Q_PROPERTY(vorlane::SceneDetailView state READ state NOTIFY stateChanged)

 public:
  explicit SceneDetailModel(QObject* parent = nullptr);
  ~SceneDetailModel() override;

  qint64 composableId() const { return composableId_; }
  double composableIdNumber() const { return qml_id::toQml(composableId_); }
  void setComposableId(qint64 id);
  void setComposableIdNumber(double id) { setComposableId(qml_id::fromQmlOrNone(id)); }
  void setComposableUid(const QString& uid);
  void setPeekName(const QString& name);
  const SceneDetailView& state() const { return state_; }

  Q_INVOKABLE void selectTab(vorlane::SceneDetailKinds::Tab tab);
  // Loads the scene and the versions it may show again, as opening the page does.
  Q_INVOKABLE void retry();

  const std::optional<scenes::ShownVersion>& shown() const { return shown_; }

 signals:
  void inputChanged();
  void stateChanged();
  // The scene went away (deleted, or signed out): the page leaves its navigator.
  void popRequested();

 private:
  void attach(state::Container& container) override;
  void componentComplete() override;
  void start();
  void onSceneChanged(const ComposableState& previous, const ComposableState& next);
  void followVersions();
  void followTabMode();
  void recompute();
  // The view of this moment, published when it differs.
  void publish();
  QString composableUid() const;
  QString sceneName() const;
  Body body() const;
  QString errorMessage() const;
  qint64 shownVersionId() const { return shown_ ? shown_->id : 0; }
  qint64 takesVersionId() const;
  QList<SceneDetailTab> tabs() const;
  Tab tabMode() const;
  QString takeRequestId() const;
  void loadVersionLater(std::int64_t versionId);
  void loadSceneLater();
  // The load failure of the versions the page waits for, when none of them can still arrive.
  const CVSyncError* versionsFailure() const;
  std::optional<Instant> peekUpdatedAtOf(std::int64_t versionId) const;
  const ComposableVersionState& versionState(std::optional<std::int64_t> id) const;

  std::int64_t composableId_ = 0;
  QString composableUid_;
  QString peekName_;
  QDateTime updatedAt_;
  QVariantList versionPeeks_;
  bool started_ = false;
  std::optional<std::int64_t> latestId_;
  std::optional<std::int64_t> previousId_;
  std::optional<std::int64_t> localBuildId_;
  std::optional<scenes::ShownVersion> shown_;
  std::string tabModeUid_;
  state::Subscription scene_;
  state::Subscription localBuild_;
  state::Subscription selection_;
  state::Subscription current_;
  state::Subscription tabMode_;
  // Each followed version's holder, by id.
  std::map<std::int64_t, state::Subscription> versions_;
  SceneDetailView state_;
};

}  // namespace vorlane
