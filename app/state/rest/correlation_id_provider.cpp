/*
 * Defines the handle of the correlation id, kept alive so that the id outlasts its watchers.
 */
#include "app/state/rest/correlation_id_provider.h"

namespace vorlane {

const state::NotifierProvider<CorrelationIdController> sseCorrelationIdProvider("sseCorrelationIdProvider",
                                                                                state::Lifetime::KeepAlive);

}  // namespace vorlane
