/*
 * Exports the application's start under an unmangled C name.
 */
#include "host/host_run.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT int vorlane_hub_run(int argc, char* argv[], int quitSignals) {
  return vorlane::host::run(argc, argv, quitSignals);
}
