#include "app/data_models/common/file_download_request.h"

#include "app/utils/text_form.h"
#include "app/utils/url_helpers.h"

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

std::size_t std::hash<vorlane::FileDownloadRequest>::operator()(const vorlane::FileDownloadRequest& r) const noexcept {
  std::size_t h = std::hash<std::string>()(r.checksum);
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<vorlane::FileDownloadType>()(r.fileType));
  mix(std::hash<std::string>()(r.url));
  mix(std::hash<vorlane::Instant>()(r.urlExpiresAt));
  mix(r.extractZipPath ? std::hash<std::string>()(*r.extractZipPath) : 0);
  return h;
}
