#pragma once

namespace vorlane::hdiff {

// Creates a delta, called like the program: {"", "-f", "-c-zstd-N", OLD, NEW, OUT}. OLD may be
// the empty text for empty old content. Options: -f overwrite OUT, -c-zstd[-level[-windowBits]]
// compress the sections, -d skip the check that the written delta rebuilds NEW. Returns the
// program's exit code and never ends the process; OUT appears only when complete and checked.
int hdiffz(int argc, const char* const* argv);

namespace diff_exit {
enum : int {
  ok = 0,
  options = 1,
  openError = 2,
  createError = 3,
  writeError = 4,
  memoryError = 5,
  diffError = 6,
  checkError = 7,
  pathError = 13,
};
}

}  // namespace vorlane::hdiff
