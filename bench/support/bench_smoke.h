#pragma once
// The test benches.smoke runs every bench once with VORLANE_BENCH_SMOKE=1, to prove that it still
// builds and runs. A bench whose sizes are fixed in its code takes its smallest honest size then:
// the same steps on a tiny input, whose figures mean nothing.

#include <cstdlib>
#include <cstring>

namespace vorlane::bench {

inline bool smokeRun() {
  const char* v = std::getenv("VORLANE_BENCH_SMOKE");
  return v && *v && std::strcmp(v, "0") != 0;
}

// `full` in a measuring run, `smoke` in a smoke run.
template <typename T>
T fullOrSmoke(T full, T smoke) {
  return smokeRun() ? smoke : full;
}

}  // namespace vorlane::bench
