#pragma once

// Who hears of every change of a composable's version: a save that ends, a live update that
// landed. The add-on endpoint registers itself while it runs, so the composable holders need not
// know it; each receiver is told in the order it registered.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "app/state/composables/composable_version_state.h"
#include "app/state/container.h"

namespace vorlane {

class VersionUpdateRegistry {
 public:
  using Receiver = std::function<QCoro::Task<>(std::int64_t composableId, ComposableVersionState state)>;

  // Returns the id that remove() takes.
  int add(std::string name, Receiver receiver);
  void remove(int id);

  // Tells every receiver registered now, one after the other; a receiver's failure ends the
  // round and reaches the caller.
  QCoro::Task<> tell(std::int64_t composableId, ComposableVersionState state);

 private:
  std::map<int, std::pair<std::string, Receiver>> receivers_;
  int next_ = 0;
};

extern const state::Provider<std::shared_ptr<VersionUpdateRegistry>> versionUpdateRegistryProvider;

}  // namespace vorlane
