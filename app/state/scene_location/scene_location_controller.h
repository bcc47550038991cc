#pragma once

// The default folder for new scene folders: the automatic one, or one the user chose. Follows the
// local settings.

#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "app/state/container.h"

namespace vorlane {

class LocalSettingsState;

struct SceneLocationState {
  enum class Kind { uninitialized, auto_, userSelected };
  Kind kind = Kind::uninitialized;
  std::string defaultSceneLocationPath;
  bool operator==(const SceneLocationState&) const = default;
  std::string toString() const;
};

// Shows the "Set Default Scene Location" dialog: true for "Manual", false for "Auto", none when it
// was dismissed without an answer.
using SceneLocationDialog = std::function<QCoro::Task<std::optional<bool>>()>;

class SceneLocationStateController final : public state::StateHolder<SceneLocationState> {
 public:
  QCoro::Task<> selectSceneDefaultLocation(SceneLocationDialog askDialog);
  QCoro::Task<> setAutoDefaultSceneLocation();
  QCoro::Task<> setSceneDefaultLocation(std::string path);

 protected:
  SceneLocationState build() override;

 private:
  std::optional<SceneLocationState> fromSettings(const LocalSettingsState& settings);
};

extern const state::NotifierProvider<SceneLocationStateController> sceneLocationControllerProvider;

}  // namespace vorlane
