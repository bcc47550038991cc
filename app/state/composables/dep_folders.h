#pragma once

// The folders the dependency files are looked for in, taken from the container at the moment of the call.

#include <QString>

#include <optional>

#include "app/state/container.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/storage/dep_files.h"

namespace vorlane {

inline DepFiles::Folders depFoldersOf(state::Container& container) {
  const SceneLocationState& location = container.read(sceneLocationControllerProvider);
  std::optional<QString> scenesRoot;
  if (location.kind != SceneLocationState::Kind::uninitialized) {
    scenesRoot = QString::fromStdString(location.defaultSceneLocationPath);
  }
  return {container.read(depsPathProvider), std::move(scenesRoot)};
}

}  // namespace vorlane
