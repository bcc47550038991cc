/*
 * Asks for one workspace with a read request whose path carries the id, parsed by
 * Workspace::fromJson.
 */
#include "app/rest/workspace_api_client.h"

namespace vorlane {

QCoro::Task<Workspace> WorkspaceApiClient::getWorkspace(std::int64_t id) {
  return postFor<Workspace>(QStringLiteral("/workspace-api/v1/workspaces/detail/%1").arg(id), std::nullopt,
                            RequestKind::Read, &Workspace::fromJson, "Workspace");
}

}  // namespace vorlane
