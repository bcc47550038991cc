#include "host/host_run.h"

int main(int argc, char* argv[]) { return vorlane::host::run(argc, argv); }
