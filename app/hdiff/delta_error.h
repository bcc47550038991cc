#pragma once

#include <stdexcept>
#include <string>

namespace vorlane::hdiff {

// What went wrong; each program maps it to its own exit code.
enum class Failure {
  Read,           // an input could not be read
  Write,          // the output could not be written
  Create,         // the output could not be created
  OldSize,        // the old content is not the size the delta was made for
  UnknownFormat,  // not a delta we know
  CompressType,   // a compressor we do not have
  Corrupt,        // the delta's data does not add up
  Decompress,     // a compressed section could not be decoded
  Mismatch,       // a rebuilt file differs from what it should be
};

class DeltaError : public std::runtime_error {
 public:
  DeltaError(Failure failure, const std::string& message) : std::runtime_error(message), failure_(failure) {}
  Failure failure() const { return failure_; }

 private:
  Failure failure_;
};

[[noreturn]] inline void fail(Failure failure, const std::string& message) { throw DeltaError(failure, message); }

}  // namespace vorlane::hdiff
