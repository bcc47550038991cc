/*
 * Provides the copy, hash and text form of a download's state, each going through the same five
 * members, so a new member needs a line in all three.
 */
#include "app/data_models/common/downloading_file.h"

#include "app/utils/text_form.h"
#include "lib/text/value_hash.h"

namespace vorlane {

DownloadingFile DownloadingFile::copyWith(Changes changes) const {
  DownloadingFile copy = *this;
  if (changes.request) copy.request = std::move(*changes.request);
  if (changes.progress) copy.progress = *changes.progress;
  if (changes.filePath) copy.filePath = std::move(*changes.filePath);
  if (changes.downloadFilePath) copy.downloadFilePath = std::move(*changes.downloadFilePath);
  if (changes.extractZipPath) copy.extractZipPath = std::move(*changes.extractZipPath);
  return copy;
}

std::uint32_t DownloadingFile::hash() const {
  // The request's hash is cut to 32 bits to start the chain.
  std::uint32_t h = static_cast<std::uint32_t>(std::hash<FileDownloadRequest>()(request));
  h = hashCombine(h, realHash(progress));
  h = hashCombine(h, textHash(filePath));
  h = hashCombine(h, textHash(downloadFilePath));
  h = hashCombine(h, hashOf(extractZipPath));
  return hashFinish(h);
}

std::string DownloadingFile::toString() const {
  return text::TextForm("DownloadingFile")
      .field("request", request)
      .field("progress", progress)
      .field("filePath", filePath)
      .field("downloadFilePath", downloadFilePath)
      .field("extractZipPath", extractZipPath)
      .str();
}

}  // namespace vorlane
