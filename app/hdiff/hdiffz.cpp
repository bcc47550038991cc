/*
 * Builds a delta from program-style arguments and turns each failure into an exit code. The work
 * passes through fixed stages: parse the options, check the paths, map both inputs, search for
 * covers, write, check, commit. The two mappings stay open throughout, because the search, the
 * writer and the check all read the same bytes. Output goes to a temporary path until the commit,
 * so a return before that point publishes nothing. Errors known at a stage return their code
 * there, and the outer function catches what is left.
 */
#include "app/hdiff/hdiffz.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <new>
#include <string>

#include "app/hdiff/byte_sink.h"
#include "app/hdiff/cover_finder.h"
#include "app/hdiff/delta_header.h"
#include "app/hdiff/delta_patcher.h"
#include "app/hdiff/delta_writer.h"
#include "app/hdiff/file_io.h"
#include "app/hdiff/parallel.h"
#include "app/hdiff/tool_args.h"

namespace vorlane::hdiff {

namespace {

constexpr const char* kProgram = "hdiffz";
constexpr int kDefaultZstdLevel = 20;

// Succeeds only when the whole text is one decimal number: "12x" fails because parsing stops
// before the end, and an empty text fails with an error code.
bool parseNumber(const std::string& text, int* value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, *value);
  return r.ec == std::errc() && r.ptr == end;
}

// "-c-zstd", "-c-zstd-<level>" or "-c-zstd-<level>-<windowBits>".
bool parseCompression(const std::string& option, CompressionOptions* c) {
  const std::string prefix = "-c-zstd";
  if (option.rfind(prefix, 0) != 0) return false;
  std::string rest = option.substr(prefix.size());
  // The defaults go in before the suffix is parsed, so a bare "-c-zstd" is complete here. For
  // "-c-zstd-21-24" the rest becomes "21-24", the dash is at 2, and level 21 and window 24 are
  // stored.
  c->enabled = true;
  c->level = kDefaultZstdLevel;
  if (rest.empty()) return true;
  if (rest[0] != '-') return false;
  rest.erase(0, 1);
  const size_t dash = rest.find('-');
  if (!parseNumber(rest.substr(0, dash), &c->level)) return false;
  // Out-of-range numbers are pulled to the nearest limit rather than refused, so level 99 becomes
  // 22 and a window of 5 becomes 10.
  c->level = std::clamp(c->level, 0, 22);
  if (dash != std::string::npos) {
    if (!parseNumber(rest.substr(dash + 1), &c->windowLogMax)) return false;
    c->windowLogMax = std::clamp(c->windowLogMax, 10, 30);
  }
  return true;
}

// Applies the freshly written delta to OLD and compares the result with NEW.
void check(const std::string& deltaPath, const MappedFile& oldData, const MappedFile& newData) {
  std::string error;
  const auto delta = InputFile::open(deltaPath, &error);
  if (!delta) fail(Failure::Mismatch, error);
  const DeltaHeader header = readDeltaHeader(*delta);
  // The size is compared before anything is decoded, so a delta for another length fails without
  // running the patcher.
  if (header.newSize != newData.size()) fail(Failure::Mismatch, "rebuilt data has another size");
  const BytesOldContent old(oldData.bytes());
  CompareSink compare(newData.bytes());
  DeltaPatcher::apply(*delta, header, old, compare, workerThreads());
}

int run(int argc, const char* const* argv) {
  const ToolArgs args = ToolArgs::parse(argc, argv);
  bool force = false, verify = true;
  CompressionOptions compression;
  compression.enabled = false;
  for (const std::string& o : args.options) {
    if (o == "-f") {
      force = true;
    } else if (o == "-d") {
      // A malformed compression option such as "-c-zstdx" makes the parser return false, so it
      // ends in the same unknown-option error as any other text.
      verify = false;
    } else if (!parseCompression(o, &compression)) {
      reportError(kProgram, "unknown option " + o);
      return diff_exit::options;
    }
  }
  // The count is tested first, which keeps the two index accesses within the list.
  if (args.paths.size() != 3 || args.paths[1].empty() || args.paths[2].empty()) {
    reportError(kProgram, "expected the paths OLD NEW OUT (only OLD may be empty)");
    return diff_exit::options;
  }
  const std::string& oldPath = args.paths[0];
  const std::string& newPath = args.paths[1];
  const std::string& outPath = args.paths[2];
  if (!force && pathExists(outPath)) {
    reportError(kProgram, "output \"" + outPath + "\" exists (use -f to overwrite)");
    return diff_exit::pathError;
  }
  if ((!oldPath.empty() && !pathExists(oldPath)) || !pathExists(newPath)) {
    reportError(kProgram, "input file does not exist");
    return diff_exit::pathError;
  }
  // With -f an existing output passes the earlier test, so this comparison is what keeps an input
  // from being replaced. An empty OLD names no file and is left out of it.
  if ((!oldPath.empty() && samePath(oldPath, outPath)) || samePath(newPath, outPath)) {
    reportError(kProgram, "output must not be an input file");
    return diff_exit::pathError;
  }
  if (isDirectory(outPath)) {
    reportError(kProgram, "output \"" + outPath + "\" is a directory");
    return diff_exit::createError;
  }

  std::string error;
  const auto oldData = MappedFile::open(oldPath, &error);
  // NEW is opened only if OLD was, so the error text belongs to the first open that failed.
  const auto newData = oldData ? MappedFile::open(newPath, &error) : nullptr;
  if (!oldData || !newData) {
    reportError(kProgram, error);
    return diff_exit::openError;
  }

  const unsigned threads = workerThreads();
  FoundCovers covers;
  try {
    covers = CoverFinder::find(oldData->bytes(), newData->bytes(), {}, threads);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    reportError(kProgram, e.what());
    return diff_exit::diffError;
  }

  // The writer is opened only after the search has succeeded, so a failed search never creates an
  // output.
  AtomicFileWriter out;
  if (!out.open(outPath, &error)) {
    reportError(kProgram, error);
    return diff_exit::createError;
  }
  try {
    DeltaWriter::writeHdiff13(oldData->bytes(), newData->bytes(), covers.covers, covers.equal, compression, out);
    // The check reopens the temporary file by its path, so bytes still buffered in the writer must
    // reach the file first.
    out.flush();
  } catch (const DeltaError& e) {
    reportError(kProgram, e.what());
    return diff_exit::writeError;
  }
  if (verify) {
    try {
      check(out.tempPath(), *oldData, *newData);
    } catch (const DeltaError& e) {
      reportError(kProgram, std::string("written delta does not rebuild the new file: ") + e.what());
      return diff_exit::checkError;
    }
  }
  try {
    // Commit comes last: the returns above for a failed write or a failed check leave without
    // reaching it.
    out.commit();
  } catch (const DeltaError& e) {
    reportError(kProgram, e.what());
    return diff_exit::writeError;
  }
  return diff_exit::ok;
}

}  // namespace

// Outermost guard: it keeps standard exceptions from reaching the caller's process and maps memory
// exhaustion apart from the rest.
int hdiffz(int argc, const char* const* argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    reportError(kProgram, "out of memory");
    return diff_exit::memoryError;
  } catch (const std::exception& e) {
    reportError(kProgram, e.what());
    return diff_exit::diffError;
  }
}

}  // namespace vorlane::hdiff
