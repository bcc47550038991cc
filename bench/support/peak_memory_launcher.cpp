// Starts a program and writes its peak resident memory: a child's peak counts from the size of
// the process it was started from, so a large benchmark cannot measure a small program itself.
// `<peak-file> <program> <args...>` runs the program (a path, or a name on PATH), writes its peak
// in KiB to the file and exits with its exit code (127 when it could not start, 128 + the signal
// that ended it).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <peak-file> <program> <args...>\n", argv[0]);
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) return 127;
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 127;
  if (FILE* f = std::fopen(argv[1], "w")) {
    std::fprintf(f, "%ld\n", usage.ru_maxrss);
    std::fclose(f);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
