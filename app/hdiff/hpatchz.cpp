/*
 * Rebuilds a file from old content and a delta, reporting the outcome as an exit code. Argument
 * and path checks come first, then both inputs are opened and the header is read, and only then is
 * the output created. The patcher streams through a sink into the atomic writer, and commit
 * publishes the result. Delta errors are translated by their kind and, for damaged data, by the
 * delta's format; other standard exceptions reach the outer function.
 */
#include "app/hdiff/hpatchz.h"

#include <memory>
#include <new>
#include <string>

#include "app/hdiff/byte_sink.h"
#include "app/hdiff/delta_header.h"
#include "app/hdiff/delta_patcher.h"
#include "app/hdiff/file_io.h"
#include "app/hdiff/tool_args.h"

namespace vorlane::hdiff {

namespace {

constexpr const char* kProgram = "hpatchz";

int exitCodeFor(Failure failure, DeltaFormat format) {
  switch (failure) {
    case Failure::Read:
      return patch_exit::readError;
    case Failure::Write:
      return patch_exit::writeError;
    case Failure::Create:
      return patch_exit::createError;
    case Failure::OldSize:
      return patch_exit::oldSizeMismatch;
    case Failure::UnknownFormat:
      return patch_exit::unknownFormat;
    case Failure::CompressType:
      return patch_exit::compressType;
    case Failure::Decompress:
      return patch_exit::decompressError;
    // Damaged or mismatching data has no code of its own, so these two leave the switch and the
    // format decides: 16 for HdiffSf20, otherwise 11.
    case Failure::Corrupt:
    case Failure::Mismatch:
      break;
  }
  return format == DeltaFormat::HdiffSf20 ? patch_exit::sf20Error : patch_exit::hdiff13Error;
}

int run(int argc, const char* const* argv) {
  const ToolArgs args = ToolArgs::parse(argc, argv);
  bool force = false;
  for (const std::string& o : args.options) {
    if (o == "-f") {
      force = true;
    } else {
      reportError(kProgram, "unknown option " + o);
      return patch_exit::options;
    }
  }
  if (args.paths.size() != 3 || args.paths[1].empty() || args.paths[2].empty()) {
    reportError(kProgram, "expected the paths OLD DIFF OUT (only OLD may be empty)");
    return patch_exit::options;
  }
  const std::string& oldPath = args.paths[0];
  const std::string& diffPath = args.paths[1];
  const std::string& outPath = args.paths[2];
  // The delta must stay readable while the output is made, so it may be neither of the other two.
  // OLD and OUT are not compared with each other.
  if ((!oldPath.empty() && samePath(oldPath, diffPath)) || samePath(outPath, diffPath)) {
    reportError(kProgram, "OLD and OUT must not be the delta file");
    return patch_exit::pathError;
  }
  if (!force && pathExists(outPath)) {
    reportError(kProgram, "output \"" + outPath + "\" exists (use -f to overwrite)");
    return patch_exit::pathError;
  }

  std::string error;
  const auto diff = InputFile::open(diffPath, &error);
  if (!diff) {
    reportError(kProgram, error);
    return patch_exit::openError;
  }
  // Stays null for an empty OLD, and the old content below is then built from that null pointer.
  std::unique_ptr<InputFile> oldFile;
  if (!oldPath.empty()) {
    if (isDirectory(oldPath)) {
      reportError(kProgram, "old \"" + oldPath + "\" is a directory");
      // A directory as OLD answers with the size mismatch code, not with openError.
      return patch_exit::oldSizeMismatch;
    }
    oldFile = InputFile::open(oldPath, &error);
    if (!oldFile) {
      reportError(kProgram, error);
      return patch_exit::openError;
    }
  }

  // Declared outside the try block so that the handler can read it. Until the header has been read
  // it counts as Hdiff13, so a Corrupt failure while reading the header gives 11.
  DeltaFormat format = DeltaFormat::Hdiff13;
  try {
    const DeltaHeader header = readDeltaHeader(*diff);
    format = header.format;
    const FileOldContent old(oldFile.get());
    // Covers in the delta refer to positions in the old content, so another size is refused before
    // the output is opened.
    if (header.oldSize != old.size()) {
      reportError(kProgram, "old content is not the size this delta was made for");
      return patch_exit::oldSizeMismatch;
    }
    if (isDirectory(outPath)) {
      reportError(kProgram, "output \"" + outPath + "\" is a directory");
      return patch_exit::createError;
    }
    // The writer lives inside the try block, so on an exception it is destroyed before the handler
    // runs.
    AtomicFileWriter out;
    if (!out.open(outPath, &error)) {
      reportError(kProgram, error);
      return patch_exit::createError;
    }
    out.preallocate(header.newSize);
    FileOutputSink sink(out);
    // One thread: the file system takes one write to a file at a time, and a second thread's
    // writes only waited on the first one's and spun for the lock.
    DeltaPatcher::apply(*diff, header, old, sink, 1);
    // Reached only when apply returned without throwing. A DeltaError from the commit itself still
    // goes through the handler below.
    out.commit();
    return patch_exit::ok;
  } catch (const DeltaError& e) {
    reportError(kProgram, e.what());
    return exitCodeFor(e.failure(), format);
  }
}

}  // namespace

// Catches what run does not turn into a code itself. Memory exhaustion is tested first because the
// general handler would also take it and answer 11.
int hpatchz(int argc, const char* const* argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    reportError(kProgram, "out of memory");
    return patch_exit::memoryError;
  } catch (const std::exception& e) {
    reportError(kProgram, e.what());
    return patch_exit::hdiff13Error;
  }
}

}  // namespace vorlane::hdiff
