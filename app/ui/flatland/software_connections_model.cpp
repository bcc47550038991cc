/*
 * Builds the panel's snapshot from the plugin state, the states of the connected scenes and those
 * of their versions. Each listener leads back to update(), which first brings the scene
 * subscriptions in line with the connections, then the version subscriptions, and then fills the
 * entries. Loads are deferred rather than run inside that pass, and their results arrive through
 * the same listeners. stateChanged fires only when the finished snapshot differs from the last.
 */
#include "app/ui/flatland/software_connections_model.h"

#include <set>

#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/composables/local_building_provider.h"
#include "app/state/http_connection/plugin_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace software_connections {
namespace {

// Scene loads pass the current time and version loads pass none; the other settings are shared.
LoadBehaviour loadBehaviour(std::optional<Instant> peekUpdatedAt) {
  LoadBehaviourWebsockets b;
  b.alwaysRefresh = false;
  b.feedDataSource = DataSource::Link;
  b.peekUpdatedAt = peekUpdatedAt;
  b.skipCacheSet = false;
  b.minUpdatedAtDifference = std::chrono::seconds(5);
  return LoadBehaviour::websockets(b);
}

}  // namespace
}  // namespace software_connections

// With current 12, updating 14 and previous 11 this gives a = 14, b = 11. With only current 12
// set, both are 12, which is why callers check for b equal to a.
ChipVersions chipVersions(const ComposableState& scene) {
  const Composable* c = scene.dataOrNull();
  if (!c) return {};
  ChipVersions out;
  // An update in progress wins over a reprocessing, and either wins over the current version.
  out.a = c->updatingComposableVersionId       ? c->updatingComposableVersionId
          : c->reprocessingComposableVersionId ? c->reprocessingComposableVersionId
                                               : c->currentComposableVersionId;
  out.b = c->previousComposableVersionId ? c->previousComposableVersionId : c->currentComposableVersionId;
  return out;
}

// A version building locally wins outright, with no fallback to the scene's versions when it has
// no data. Otherwise a is tried before b: if 14 is not synced and 11 has content version 3, the
// text is "V3".
std::optional<QString> versionChipText(const ComposableState& scene, std::optional<std::int64_t> localBuilding,
                                       const std::function<ComposableVersionState(std::int64_t)>& versionState) {
  std::optional<ComposableVersionState> chosen;
  const ChipVersions v = chipVersions(scene);
  if (localBuilding) {
    chosen = versionState(*localBuilding);
  } else {
    for (const auto& id : {v.a, v.b}) {
      if (!id) continue;
      ComposableVersionState s = versionState(*id);
      // Any state but NotSynced ends the search. If that state holds no data the result is none,
      // even when b has some.
      if (!s.is<cv_state::NotSynced>()) {
        chosen = std::move(s);
        break;
      }
    }
  }
  if (!chosen) return std::nullopt;
  const ComposableVersion* version = chosen->data();
  if (!version) return std::nullopt;
  return QStringLiteral("V") + QString::number(version->contentVersion);
}

SoftwareConnectionsModel::SoftwareConnectionsModel(QObject* parent) : ContainerViewModel(parent) {}

SoftwareConnectionsModel::~SoftwareConnectionsModel() = default;

void SoftwareConnectionsModel::attach(state::Container& container) {
  subscriptions_.push_back(container.listen(pluginControllerProvider, [this](const auto&, const auto&) { update(); }));
  update();
}

// Called only for a scene not yet in scenes_, so its load is requested once each time it appears
// among the connections. scenes_ and building_ gain the id together, and update() erases it from
// both.
void SoftwareConnectionsModel::followScene(std::int64_t composableId) {
  auto again = [this](const auto&, const auto&) { update(); };
  scenes_.emplace(composableId, container_->listen(composableStateControllerProvider(composableId), again));
  building_.emplace(composableId, container_->listen(localBuildingComposableVersionProvider(composableId), again));
  // After the frame that first shows the card.
  later(Duration::zero(), [this, composableId] {
    const Instant now = container_->read(clockProvider)->now();
    container_->notifier(composableStateControllerProvider(composableId))
        .load(software_connections::loadBehaviour(now));
  });
}

// Moves a subscription already held in versions_ into next, so it continues unbroken; whatever
// stays behind ends when update() replaces the map. If next already has the id, as when two scenes
// share a version, emplace keeps the first subscription and discards the new one.
void SoftwareConnectionsModel::followVersion(std::int64_t versionId,
                                             std::map<std::int64_t, state::Subscription>& next) {
  auto it = versions_.find(versionId);
  if (it != versions_.end()) {
    next.emplace(versionId, std::move(it->second));
    versions_.erase(it);
    return;
  }
  next.emplace(versionId, container_->listen(composableVersionStateControllerProvider(versionId),
                                             [this](const auto&, const auto&) { update(); }));
}

void SoftwareConnectionsModel::update() {
  // Subscribing and loading call back synchronously; one pass is enough.
  if (updating_) return;
  updating_ = true;
  const PluginState& state = container_->read(pluginControllerProvider);
  const PluginStateInitialised* on = state.initialisedOrNull();
  SoftwareConnectionsView next;
  next.errorText = on && on->error ? QStringLiteral("Error: ") + QString::fromStdString(on->error->message) : QString();

  // The set merges several connections to one scene. While the plugin state is not initialised it
  // stays empty, so the loop below drops all scene subscriptions.
  std::set<std::int64_t> scenes;
  if (on) {
    for (const auto& connection : on->connections) {
      if (connection.connected()) scenes.insert(connection.composableId());
    }
  }
  for (auto it = scenes_.begin(); it != scenes_.end();) {
    if (scenes.count(it->first)) {
      ++it;
      continue;
    }
    building_.erase(it->first);
    // Forgetting what was loaded makes a scene that connects again request its versions anew.
    loadedFor_.erase(it->first);
    it = scenes_.erase(it);
  }
  for (std::int64_t id : scenes) {
    if (!scenes_.count(id)) followScene(id);
  }

  std::map<std::int64_t, state::Subscription> versions;
  for (std::int64_t id : scenes) {
    const ChipVersions v = chipVersions(container_->read(composableStateControllerProvider(id)));
    if (v.a) followVersion(*v.a, versions);
    if (v.b && v.b != v.a) followVersion(*v.b, versions);
    if (const auto& building = container_->read(localBuildingComposableVersionProvider(id)))
      followVersion(*building, versions);
    // Empty for a new scene, so both versions load. Later only a changed one does: going from {12,
    // 11} to {14, 11} loads 14 alone. A locally building version is followed above but not loaded
    // here.
    ChipVersions& asked = loadedFor_[id];
    std::vector<std::int64_t> load;
    if (v.a && v.a != asked.a) load.push_back(*v.a);
    if (v.b && v.b != v.a && v.b != asked.b) load.push_back(*v.b);
    // Recorded before the deferred loads run, so another pass in between does not queue them
    // again.
    asked = v;
    for (std::int64_t versionId : load) {
      later(Duration::zero(), [this, versionId] {
        container_->notifier(composableVersionStateControllerProvider(versionId))
            .load(software_connections::loadBehaviour(std::nullopt), true);
      });
    }
  }
  versions_ = std::move(versions);

  QList<SoftwareConnectionEntry>& entries = next.entries;
  if (on) {
    // Entries follow the connections' order, and two connections to one scene give two entries.
    for (const auto& connection : on->connections) {
      const auto* connected = connection.as<PluginConnectionConnected>();
      if (!connected) {
        SoftwareConnectionEntry connecting;
        connecting.connecting = true;
        entries.push_back(connecting);
        continue;
      }
      const ComposableState& scene = container_->read(composableStateControllerProvider(connected->composableId));
      const Composable* composable = scene.dataOrNull();
      SoftwareConnectionEntry entry;
      // An entry counts as synced once its scene has data; until then the name stays empty.
      entry.synced = composable != nullptr;
      entry.sceneName = composable ? QString::fromStdString(composable->name) : QString();
      entry.platform = QStringLiteral("Blender");
      entry.port = QString::number(connected->pluginPort);
      const auto chip = versionChipText(
          scene, container_->read(localBuildingComposableVersionProvider(connected->composableId)),
          [this](std::int64_t id) { return container_->read(composableVersionStateControllerProvider(id)); });
      entry.chip = chip.value_or(QString());
      entries.push_back(entry);
    }
  }
  // Cleared before the signal, so a handler that causes another update() is not ignored.
  updating_ = false;
  if (next == state_) return;
  state_ = std::move(next);
  emit stateChanged();
}

}  // namespace vorlane

#include "moc_software_connections_model.cpp"
