#pragma once

namespace vorlane::hdiff {

// Applies a delta, called like the program: {"", "-f", OLD, DIFF, OUT}. OLD may be the empty
// text for empty old content. Returns the program's exit code (0 on success) and never ends the
// process; OUT is written under a temporary name and appears only when complete.
int hpatchz(int argc, const char* const* argv);

namespace patch_exit {
enum : int {
  ok = 0,
  options = 1,
  openError = 2,
  createError = 3,
  readError = 4,
  writeError = 5,
  oldSizeMismatch = 6,
  memoryError = 8,
  unknownFormat = 9,
  compressType = 10,
  hdiff13Error = 11,
  pathError = 12,
  sf20Error = 16,
  decompressError = 23,
};
}

}  // namespace vorlane::hdiff
