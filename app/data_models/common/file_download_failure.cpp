/*
 * Turns a failure's kind into two different names, and its kind and message into a hash and a text
 * form.
 */
#include "app/data_models/common/file_download_failure.h"

#include "app/utils/text_form.h"
#include "lib/text/value_hash.h"

namespace vorlane {

namespace {

std::string_view kindName(FileDownloadFailure::Kind kind) {
  switch (kind) {
    case FileDownloadFailure::Kind::unknown:
      return "unknown";
    case FileDownloadFailure::Kind::downloadFailure:
      return "downloadFailure";
    case FileDownloadFailure::Kind::checksumMismatch:
      return "checksumMismatch";
  }
  // Reached only for a value outside the enum, since each enumerator returns inside the switch.
  return "unknown";
}

}  // namespace

std::string_view FileDownloadFailure::variantType() const {
  switch (kind_) {
    case Kind::unknown:
      return "UnknownFileDownloadFailure";
    case Kind::downloadFailure:
      return "DownloadFaiureFileDownloadFailure";
    case Kind::checksumMismatch:
      return "ChecksumMismatchFileDownloadFailure";
  }
  return "UnknownFileDownloadFailure";
}

// Takes in the same two fields as ==, so failures that differ only in httpStatus are equal and
// hash alike.
std::uint32_t FileDownloadFailure::hash() const {
  return hashFinish(hashCombine(intHash(static_cast<std::int64_t>(kind_)), textHash(message_)));
}

std::string FileDownloadFailure::toString() const {
  return text::TextForm("FileDownloadFailure." + std::string(kindName(kind_))).field("message", message_).str();
}

}  // namespace vorlane
