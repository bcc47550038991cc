#pragma once

// The holder of one storage area on the settings tab: measures it when created and after a clear.

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/state/storage/storage_state.h"

namespace vorlane {

inline constexpr double kBytesPerMb = 1048576.0;

class BaseStorageController : public state::StateHolder<StorageState> {
 public:
  // Empties the area and measures it again. Failures are reported and end in `error`, then a new
  // measurement, never in a stuck `clearing`.
  virtual QCoro::Task<> clearStorage() = 0;

  // Publishes loading, then the size or the error. Only the latest measurement publishes its
  // outcome: one that a later measurement or a clear overtook is dropped.
  QCoro::Task<> measure();

 protected:
  StorageState build() override;
  // The size in MB; raises when the area cannot be reached. Must not touch the holder after its
  // first suspension: the holder may be discarded meanwhile.
  virtual QCoro::Task<double> computeSize() = 0;
  // Publishes `clearing`; a measurement still running cannot publish the size from before.
  void beginClear();
  // Publishes the error of a failed clear and measures again.
  QCoro::Task<> failClear(std::exception_ptr error, const char* where);

 private:
  state::WorkTurns measures_;
};

}  // namespace vorlane
