#include "app/data_models/common/file_download_type.h"

namespace vorlane {

}  // namespace vorlane
