#pragma once

// The failure a download raises; the downloaders catch it by its type and keep it in their state.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace vorlane {

class FileDownloadFailure : public std::exception {
 public:
  enum class Kind { unknown, downloadFailure, checksumMismatch };

  static FileDownloadFailure unknown(std::string message) { return {Kind::unknown, std::move(message)}; }
  static FileDownloadFailure downloadFailure(std::string message, int httpStatus = 0) {
    FileDownloadFailure failure{Kind::downloadFailure, std::move(message)};
    failure.httpStatus_ = httpStatus;
    return failure;
  }
  static FileDownloadFailure checksumMismatch(std::string message) {
    return {Kind::checksumMismatch, std::move(message)};
  }

  Kind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  // The error status the server answered with; 0 when the failure was not an answer.
  int httpStatus() const { return httpStatus_; }
  // "UnknownFileDownloadFailure", "DownloadFaiureFileDownloadFailure" or
  // "ChecksumMismatchFileDownloadFailure".
  std::string_view variantType() const;

  const char* what() const noexcept override { return message_.c_str(); }
  bool operator==(const FileDownloadFailure& other) const { return kind_ == other.kind_ && message_ == other.message_; }
  std::uint32_t hash() const;
  // "FileDownloadFailure.checksumMismatch(message: ...)"
  std::string toString() const;

 private:
  FileDownloadFailure(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  Kind kind_;
  std::string message_;
  int httpStatus_ = 0;
};

}  // namespace vorlane
