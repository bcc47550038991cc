#pragma once
// A measured run of another program, through the peak-memory launcher (peak_memory_launcher.cpp):
// a program started straight from a benchmark inherits the benchmark's peak (at the exec the
// kernel keeps the peak of the memory the program leaves, which was the benchmark's), so only the
// launcher, a tiny program, starts it. A benchmark using this gets VORLANE_PEAK_MEMORY_LAUNCHER from
// bench/CMakeLists.txt.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace vorlane::bench {

struct LaunchedRun {
  int exitCode = -1;  // the program's; 127 when it could not start, 128 + a signal that ended it
  double seconds = 0;
  double cpuSeconds = 0;  // the program's user and system time, and the launcher's (a few ms)
  long peakKiB = 0;       // the program's own, its waited-for children's included
};

enum class Stdout { kept, discarded };

// Runs `args` (a program by path or by a name on PATH) to its end. The launcher writes the peak
// into `peakFile`, which is overwritten.
inline LaunchedRun launch(const std::vector<std::string>& args, const std::filesystem::path& peakFile,
                          Stdout out = Stdout::kept) {
  std::vector<std::string> all = {VORLANE_PEAK_MEMORY_LAUNCHER, peakFile.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  LaunchedRun r;
  std::error_code ec;
  std::filesystem::remove(peakFile, ec);  // no figure of an earlier run
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out == Stdout::discarded) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return r;
  int status = 0;
  rusage usage{};  // the launcher's and, as it waited for it, the program's
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  r.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream(peakFile) >> r.peakKiB;
  return r;
}

}  // namespace vorlane::bench
