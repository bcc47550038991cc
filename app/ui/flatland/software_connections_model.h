#pragma once

// The plugin connections panel: the endpoint's last launch error and one entry per add-on
// connection, with its scene and the content version of the scene version it works on.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/state/composables/composable_state.h"
#include "app/state/composables/composable_version_state.h"
#include "app/ui/common/view_models/container_view_model.h"

namespace vorlane {

// A: the version being made or shown; B: the one to fall back on. Both none while not synced.
struct ChipVersions {
  std::optional<std::int64_t> a;
  std::optional<std::int64_t> b;
  bool operator==(const ChipVersions&) const = default;
};
ChipVersions chipVersions(const ComposableState& scene);

// "V" + content version of the version to show, or none. `versionState` gives a holder's state.
std::optional<QString> versionChipText(const ComposableState& scene, std::optional<std::int64_t> localBuilding,
                                       const std::function<ComposableVersionState(std::int64_t)>& versionState);

// One add-on connection of the panel; empty but for `connecting` while it connects.
struct SoftwareConnectionEntry {
  Q_GADGET
  QML_VALUE_TYPE(softwareConnectionEntry)
  Q_PROPERTY(bool connecting MEMBER connecting)
  Q_PROPERTY(bool synced MEMBER synced)
  Q_PROPERTY(QString sceneName MEMBER sceneName)
  Q_PROPERTY(QString platform MEMBER platform)
  Q_PROPERTY(QString port MEMBER port)
  Q_PROPERTY(QString chip MEMBER chip)

 public:
  bool connecting = false;
  bool synced = false;
  QString sceneName;
  QString platform;
  QString port;
  QString chip;
  bool operator==(const SoftwareConnectionEntry&) const = default;
};

// What the connections panel shows.
struct SoftwareConnectionsView {
  Q_GADGET
  QML_VALUE_TYPE(softwareConnectionsView)
  Q_PROPERTY(QString errorText MEMBER errorText)
  // One per connection.
  Q_PROPERTY(QList<vorlane::SoftwareConnectionEntry> entries MEMBER entries)

 public:
  QString errorText;
  QList<SoftwareConnectionEntry> entries;
  bool operator==(const SoftwareConnectionsView&) const = default;
};

class SoftwareConnectionsModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::SoftwareConnectionsView state READ state NOTIFY stateChanged)

 public:
  explicit SoftwareConnectionsModel(QObject* parent = nullptr);
  ~SoftwareConnectionsModel() override;

  const SoftwareConnectionsView& state() const { return state_; }

 signals:
  void stateChanged();

 private:
  void attach(state::Container& container) override;
  void update();
  void followScene(std::int64_t composableId);
  void followVersion(std::int64_t versionId, std::map<std::int64_t, state::Subscription>& next);

  std::vector<state::Subscription> subscriptions_;
  std::map<std::int64_t, state::Subscription> scenes_;
  std::map<std::int64_t, state::Subscription> building_;
  std::map<std::int64_t, state::Subscription> versions_;
  std::map<std::int64_t, ChipVersions> loadedFor_;  // by scene: the versions last asked to load
  SoftwareConnectionsView state_;
  bool updating_ = false;
};

}  // namespace vorlane
