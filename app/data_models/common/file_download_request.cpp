/*
 * Builds the loggable text of a request and the std::hash that lets requests be keys of unordered
 * containers.
 */
#include "app/data_models/common/file_download_request.h"

#include "app/utils/text_form.h"
#include "app/utils/url_helpers.h"
#include "lib/text/value_hash.h"

namespace vorlane {

std::string FileDownloadRequest::toString() const {
  return text::TextForm("FileDownloadRequest")
      .field("checksum", checksum)
      .field("fileType", fileType)
      .field("url", UrlHelpers::redactQuery(url))
      .field("urlExpiresAt", urlExpiresAt)
      .field("extractZipPath", extractZipPath)
      .str();
}

}  // namespace vorlane

// Takes in the five fields that the defaulted == compares, so equal requests hash alike. The
// signed url and its expiry count too: the same file with a renewed address is a different key.
std::size_t std::hash<vorlane::FileDownloadRequest>::operator()(const vorlane::FileDownloadRequest& r) const noexcept {
  using vorlane::hashCombine;
  std::size_t h = std::hash<std::string>()(r.checksum);
  h = hashCombine(h, std::hash<vorlane::FileDownloadType>()(r.fileType));
  h = hashCombine(h, std::hash<std::string>()(r.url));
  h = hashCombine(h, std::hash<vorlane::Instant>()(r.urlExpiresAt));
  return hashCombine(h, r.extractZipPath ? std::hash<std::string>()(*r.extractZipPath) : 0);
}
