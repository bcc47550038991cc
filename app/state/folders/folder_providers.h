#pragma once

// The folder handles the shell needs: each computes its folder once per run and creates it when
// missing (the tmp folder is emptied first).

#include <QString>

#include "app/state/container.h"

namespace vorlane {

// "<application support>/deps/", created.
extern const state::Provider<QString> depsPathProvider;
// "<caches>/tmp", emptied and created on first read.
extern const state::Provider<QString> tmpDirectoryProvider;
// "<documents>/Vorlane/Scenes", created.
extern const state::Provider<QString> scenesFolderProvider;

}  // namespace vorlane
