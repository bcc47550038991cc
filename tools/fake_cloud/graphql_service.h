#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "tools/fake_cloud/auth_service.h"
#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/feed_service.h"
#include "tools/fake_cloud/graphql_document.h"
#include "tools/fake_cloud/http_server.h"
#include "tools/fake_cloud/scene_feed_service.h"

namespace vorlane::fake_cloud {

class StorageService;

// The GraphQL endpoint, POST "/graphql" with {"query", "operationName", "variables"} and the raw
// ID token in "Authorization". Parses the document, checks it against the slice of the schema
// the fake serves, runs the root fields and shapes each answer to the document's selection.
class GraphqlService {
 public:
  struct Hooks {
    // Called when a login token is created or verified, to notify and schedule approvals.
    std::function<void(const LoginTokenEntry&)> loginTokenCreated;
    std::function<void(const LoginTokenEntry&)> loginTokenVerified;
    // Called with the first version of a created asset, queued for building.
    std::function<void(qint64 versionId)> versionBuildStarted;
  };

  GraphqlService(CloudCore& core, AuthService& auth, StorageService& storage, Hooks hooks);

  HttpResponse handle(const HttpRequest& request);

  // Marks a login token verified as the phone app would; false when there is no such token.
  // `account` (a sign-in uid) is who signs in with it; empty: the seeded account.
  bool verifyLoginToken(const std::string& uidOrToken, bool verified, const std::string& account = {});

 private:
  struct Failure {
    std::string message;  // JSON text of the service's error record, or plain text
    std::string errorType;
  };
  using Result = std::variant<Json, Failure>;
  using Resolver = std::function<Result(const Json& args, const AuthUser& user)>;

  Result createLoginToken(const AuthUser& user);
  Result verifyLoginTokenField(const Json& args, const AuthUser& user);
  Result generateAuthToken(const Json& args);
  Result getRemoteConfigLatest();
  Result createUploadSlot(const Json& args, const AuthUser& user);

  std::optional<std::string> checkVariables(const graphql::OperationDefinition& operation, Json& variables) const;
  std::optional<std::string> checkArguments(const graphql::Field& field, const std::string& rootType,
                                            const Json& variables) const;

  CloudCore& core_;
  AuthService& auth_;
  StorageService& storage_;
  Hooks hooks_;
  GqlSchema schema_;
  FeedService feeds_;
  SceneFeed sceneFeed_;
  std::map<std::string, Resolver> resolvers_;  // "Type.field"
};

Json loginTokenObject(const LoginTokenEntry& entry);

}  // namespace vorlane::fake_cloud
