#pragma once

namespace vorlane::host {

// The whole program: hands a second start's links to the running instance, or starts the
// application in its window and runs it until the window closes or SIGTERM/SIGINT arrives.
int run(int argc, char* argv[]);

}  // namespace vorlane::host
