/*
 * Defines the counter's provider, kept alive so that the count does not restart at 0.
 */
#include "app/state/storage/deps_folder_generation.h"

namespace vorlane {

const state::NotifierProvider<DepsFolderGeneration> depsFolderGenerationProvider("depsFolderGenerationProvider",
                                                                                 state::Lifetime::KeepAlive);

}  // namespace vorlane
