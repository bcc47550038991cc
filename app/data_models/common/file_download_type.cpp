/*
 * Looks up the extension constant of whichever kind the type holds.
 */
#include "app/data_models/common/file_download_type.h"

namespace vorlane {

std::string_view getExtension(const FileDownloadType& type) {
  return type.match([](const auto& k) -> std::string_view { return k.extension; });
}

}  // namespace vorlane
