#pragma once

// What the two add-on holders share: each knows whether its add-on is installed in the chosen
// Blender and whether that is the index's latest version, and installs or updates it by running
// Blender headless with the install script. The twins differ only in their traits.

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include <QCoro/QCoroTask>

#include "app/data_models/common/sem_ver.h"
#include "app/state/blender_executable/blender_executable_controller.h"
#include "app/state/blender_executable/helpers.h"
#include "app/state/container.h"
#include "app/state/platform/blender_search_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/utils/async.h"
#include "app/utils/field_union.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace plugin_state {
struct Uninitialized {
  static constexpr const char* kName = "uninitialized";
  bool operator==(const Uninitialized&) const = default;
};
struct Loading {
  static constexpr const char* kName = "loading";
  bool operator==(const Loading&) const = default;
};
struct NotInstalled {
  static constexpr const char* kName = "notInstalled";
  bool operator==(const NotInstalled&) const = default;
};
struct Installed {
  static constexpr const char* kName = "installed";
  SemVer version;
  auto fields() const { return std::tuple{unionField("version", version)}; }
  bool operator==(const Installed&) const = default;
};
struct Outdated {
  static constexpr const char* kName = "outdated";
  SemVer version;
  auto fields() const { return std::tuple{unionField("version", version)}; }
  bool operator==(const Outdated&) const = default;
};
}  // namespace plugin_state

template <typename Traits>
class PluginInstallState
    : public FieldUnion<PluginInstallState<Traits>, plugin_state::Uninitialized, plugin_state::Loading,
                        plugin_state::NotInstalled, plugin_state::Installed, plugin_state::Outdated> {
 public:
  static constexpr const char* kName = Traits::kStateName;
  using FieldUnion<PluginInstallState<Traits>, plugin_state::Uninitialized, plugin_state::Loading,
                   plugin_state::NotInstalled, plugin_state::Installed, plugin_state::Outdated>::FieldUnion;
  PluginInstallState() : PluginInstallState(plugin_state::Uninitialized{}) {}

  static PluginInstallState uninitialized() { return plugin_state::Uninitialized{}; }
  static PluginInstallState loading() { return plugin_state::Loading{}; }
  static PluginInstallState notInstalled() { return plugin_state::NotInstalled{}; }
  static PluginInstallState installed(SemVer v) { return plugin_state::Installed{v}; }
  static PluginInstallState outdated(SemVer v) { return plugin_state::Outdated{v}; }
};

// The progress of an install started from an open dialog.
template <typename E>
class PluginInstallStateHolder final : public state::StateHolder<E> {
 public:
  void set(E value) { this->setState(value); }

 protected:
  E build() override { return E::idle; }
};

// The last install failure's text, for the open dialog to copy.
class PluginErrorTextHolder final : public state::StateHolder<std::optional<std::string>> {
 public:
  void set(std::optional<std::string> text) { setState(std::move(text)); }

 protected:
  std::optional<std::string> build() override { return std::nullopt; }
};

template <typename Traits>
class PluginInstallController : public state::StateHolder<PluginInstallState<Traits>> {
 public:
  using State = PluginInstallState<Traits>;
  using InstallState = typename Traits::InstallState;

  // Probes the chosen Blender and the index and publishes the outcome; the installed version.
  QCoro::Task<std::optional<SemVer>> refreshPluginInstalled() {
    const BlenderExecutableState executable = this->ref().read(blenderExecutableControllerProvider);
    const blender_executable_state::Found* found = executable.found();
    if (!found) co_return std::nullopt;
    const QString path = QString::fromStdString(found->executablePath);
    const BlenderRunLimits limits = this->ref().read(blenderRunLimitsProvider);
    const ServiceConfig config = this->ref().read(serviceConfigProvider);
    // A newer refresh (another Blender, or after an install) decides; an older one ends unseen.
    const state::WorkGuard guard = this->beginTurn(refreshes_);
    // The probe runs Blender and takes seconds: what the last one found stays shown until it ends.
    if (!settled(this->state())) this->setState(State::loading());
    std::optional<SemVer> installed;
    try {
      installed = co_await BlenderExecutableHelpers::isBlenderPluginInstalled(Traits::kDisplayName, path, limits.probe);
    } catch (const std::exception& e) {
      // A probe that fails or hangs must not leave the state loading.
      Logger::get("blender_executable_helpers").severe(std::string("add-on probe failed: ") + e.what());
      if (!guard.stale()) this->setState(State::notInstalled());
      co_return std::nullopt;
    }
    const PluginLatestVersions latestPair =
        co_await BlenderExecutableHelpers::getPluginLatestVersion(config, limits.version);
    const std::optional<SemVer> latest = Traits::latestOf(latestPair);
    if (guard.stale()) co_return std::optional<SemVer>(installed);
    if (!installed) {
      this->setState(State::notInstalled());
    } else if (latest && *installed == *latest) {
      this->setState(State::installed(*installed));
    } else {
      this->setState(State::outdated(*installed));
    }
    co_return std::optional<SemVer>(installed);
  }

  // Installs or updates the add-on; `idle` on success, else `error` with the error text set. Runs
  // nothing against a Blender outside the supported range.
  QCoro::Task<InstallState> autoInstallPlugin() {
    const state::WorkGuard guard = this->guard();
    const BlenderExecutableState executable = this->ref().read(blenderExecutableControllerProvider);
    const blender_executable_state::Found* found = executable.found();
    if (!found) {
      setErrorText(std::string("No Blender executable path found"));
      co_return InstallState::error;
    }
    // The script needs Blender's extension repositories: another version can only fail, and its
    // traceback would say nothing to the user.
    if (std::optional<std::string> reason = executable.invalidReason()) {
      setErrorText(std::move(reason));
      co_return InstallState::error;
    }
    const QString path = QString::fromStdString(found->executablePath);
    setErrorText(std::nullopt);
    const ServiceConfig config = this->ref().read(serviceConfigProvider);
    const BlenderRunLimits limits = this->ref().read(blenderRunLimitsProvider);
    if (auto problem = BlenderExecutableHelpers::repositoryProblem(config)) {
      setErrorText(*problem);
      co_return InstallState::error;
    }
    // The script uninstalls before it installs: only go ahead once the repository is known to
    // serve the package, so a failed update never leaves the user without a working add-on.
    const AddonIndexRead index = co_await BlenderExecutableHelpers::readAddonIndex(config, limits.version);
    if (guard.expired()) co_return InstallState::error;
    if (index.error) {
      setErrorText(*index.error + "\nNothing was changed in Blender.");
      co_return InstallState::error;
    }
    if (!Traits::latestOf(index.latest)) {
      setErrorText("The add-on index does not list \"" + std::string(Traits::kPackageId) +
                   "\".\nNothing was changed in Blender.");
      co_return InstallState::error;
    }
    const QString address = BlenderExecutableHelpers::repositoryAddress(config);
    QString output;
    try {
      const QStringList arguments{QStringLiteral("-b"), QStringLiteral("--python-expr"),
                                  BlenderExecutableHelpers::installScript(address, Traits::kPackageId)};
      output = co_await BlenderExecutableHelpers::runBlender(path, arguments, limits.install);
    } catch (const std::exception& e) {
      if (!guard.expired()) setErrorText(std::string(e.what()));
      co_return InstallState::error;
    }
    if (guard.expired()) co_return InstallState::error;
    if (output.contains(BlenderExecutableHelpers::installMarker(Traits::kPackageId))) {
      co_await refreshPluginInstalled();
      co_return InstallState::idle;
    }
    setErrorText(output.toStdString());
    co_return InstallState::error;
  }

  // The install of an open dialog: moves the dialog's install state and closes it on success.
  QCoro::Task<> handlePluginInstall(std::function<void()> closeDialog) {
    const state::WorkGuard guard = this->guard();
    this->ref().notifier(Traits::installingProvider()).set(InstallState::installing);
    const InstallState result = co_await autoInstallPlugin();
    if (guard.expired()) co_return;
    if (result == InstallState::error) {
      this->ref().notifier(Traits::installingProvider()).set(InstallState::error);
    } else if (closeDialog) {
      closeDialog();
    }
  }

 protected:
  State build() override {
    this->ref().listen(blenderExecutableControllerProvider,
                       [this](const BlenderExecutableState&, const BlenderExecutableState& next) {
                         guardedCall("add-on follows blender executable", [&] {
                           if (next.found()) {
                             // Another Blender: what was found in the last one says nothing of it.
                             this->setState(State::loading());
                             launch(refreshUnawaited(this), "add-on refresh");
                           } else {
                             refreshes_.supersede();
                             this->setState(State::notInstalled());
                           }
                         });
                       });
    return State::uninitialized();
  }

 public:
  // Whether a probe has decided the state: installed, outdated or not installed.
  static bool settled(const State& s) {
    return !s.template is<plugin_state::Uninitialized>() && !s.template is<plugin_state::Loading>();
  }

 private:
  static QCoro::Task<> refreshUnawaited(PluginInstallController* self) { co_await self->refreshPluginInstalled(); }
  // Looked up anew each time: the handle lives only while a dialog observes it.
  void setErrorText(std::optional<std::string> text) {
    this->ref().notifier(Traits::errorTextProvider()).set(std::move(text));
  }

  state::WorkTurns refreshes_;
};

}  // namespace vorlane
