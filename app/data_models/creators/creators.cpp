// The creator and workspace records, from their field lists.

#include "app/data_models/common/value_record_impl.h"
#include "app/data_models/creators/creator_base.h"
#include "app/data_models/creators/creator_full.h"
#include "app/data_models/creators/creator_peek.h"
#include "app/data_models/creators/render_token_wallet_balance.h"
#include "app/data_models/creators/workspace.h"
#include "app/data_models/creators/workspace_base.h"
#include "app/data_models/creators/workspace_status.h"

namespace vorlane {

VORLANE_DEFINE_RECORD_UNION(WorkspaceStatus)
VORLANE_DEFINE_VALUE_RECORD(CreatorBase)
VORLANE_DEFINE_VALUE_RECORD(WorkspaceRoleData)
VORLANE_DEFINE_VALUE_RECORD(CreatorPeek)
VORLANE_DEFINE_VALUE_RECORD(WorkspaceBase)
VORLANE_DEFINE_VALUE_RECORD(Workspace)
VORLANE_DEFINE_VALUE_RECORD(TokenTypeBalance)
VORLANE_DEFINE_VALUE_RECORD(RenderTokenWalletBalance)
VORLANE_DEFINE_VALUE_RECORD(CreatorSuspension)
VORLANE_DEFINE_VALUE_RECORD(CreatorFull)

}  // namespace vorlane
