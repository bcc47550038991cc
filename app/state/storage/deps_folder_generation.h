#pragma once

// The generation of the dependency folder's contents, bumped each time a clear removed files from
// it. A holder that relies on what the folder holds watches it (through watchDepsFolder), so it
// starts again from the folder's new contents after a clear.

#include <QString>

#include <cstdint>

#include "app/state/container.h"
#include "app/state/directories/directory_providers.h"

namespace vorlane {

class DepsFolderGeneration final : public state::StateHolder<std::uint64_t> {
 public:
  void bump() { setState(state() + 1); }

 protected:
  std::uint64_t build() override { return 0; }
};

extern const state::NotifierProvider<DepsFolderGeneration> depsFolderGenerationProvider;

// The dependency folder, for a holder that relies on its contents: it is rebuilt after a clear.
inline QString watchDepsFolder(state::Ref& ref) {
  ref.watch(depsFolderGenerationProvider);
  return ref.watch(depsPathProvider);
}

}  // namespace vorlane
