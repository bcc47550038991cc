#include "app/rest/workspace_api_client.h"

#include "app/rest/reply_shapes.h"

namespace vorlane {

QCoro::Task<Json> WorkspaceApiClient::getWorkspace(std::int64_t id) {
  return postFor<Json>(QStringLiteral("/workspace-api/v1/workspaces/detail/%1").arg(id), std::nullopt, RequestKind::Read,
                       [](const Json& body) { return reply_shapes::object(body, "Workspace"); }, "Workspace");
}

}  // namespace vorlane
