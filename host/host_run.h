#pragma once

namespace vorlane::host {

// The application's start, once the launcher found no instance to hand its links to: claims the
// instance (or hands the links over, should one have come up meanwhile), then runs the
// application in its window until the window closes or a byte arrives on `quitSignals` (the
// launcher's SIGTERM and SIGINT; -1 for none).
int run(int argc, char* argv[], int quitSignals);

}  // namespace vorlane::host

// The entry the launcher resolves in the host's application module.
extern "C" int vorlane_hub_run(int argc, char* argv[], int quitSignals);
