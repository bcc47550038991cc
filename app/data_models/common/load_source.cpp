/*
 * Writes the text form of a cache source, with its store time.
 */
#include "app/data_models/common/load_source.h"

#include "app/utils/text_form.h"

namespace vorlane {

std::string LoadSourceCache::toString() const {
  return text::TextForm("LoadSource.cache").field("cacheStoredAt", cacheStoredAt).str();
}

}  // namespace vorlane
