/*
 * Looks up the separately built JSON reader once and keeps the result, a null from failure
 * included.
 */
#include "app/utils/json_fast_reading.h"

#include "app/utils/library_on_first_use.h"

namespace vorlane {

JsonFastRead jsonFastRead() {
  static const auto read = LibraryOnFirstUse::entryBesideThisCode<JsonFastRead>(
      QStringLiteral("libvorlane_json_fast_reading.so"), "the fast JSON reading", kJsonFastRead);
  return read;
}

}  // namespace vorlane
