/*
 * Hands out one function-local list by reference, so callers' additions persist.
 */
#include "app/state/placeholders/later_holders.h"

namespace vorlane {

std::vector<const state::FamilyBase*>& depsDependentFamilies() {
  static std::vector<const state::FamilyBase*> families;
  return families;
}

}  // namespace vorlane
