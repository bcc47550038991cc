#pragma once

// Families whose holders read the dependency folder (version downloads, versions, composables,
// take downloads, takes, renders). Each registers here; clearing the folder discards every member
// so that it starts again from the folder's new contents.

#include <vector>

#include "app/state/container.h"

namespace vorlane {

std::vector<const state::FamilyBase*>& depsDependentFamilies();

}  // namespace vorlane
