/*
 * Keeps one shared, mutable list, built on first call, before any registration uses it.
 */
#include "app/state/placeholders/deps_dependent_families.h"

namespace vorlane {

std::vector<const state::FamilyBase*>& depsDependentFamilies() {
  static std::vector<const state::FamilyBase*> families;
  return families;
}

}  // namespace vorlane
