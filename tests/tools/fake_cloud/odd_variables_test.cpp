// Every GraphQL document the application sends, with its variables missing, empty, null or of
// the wrong type: the fake answers each with data or an error, and goes on answering afterwards.
#include "tests/tools/fake_cloud/cloud_client.h"

#include <variant>

#include "gql/runtime/serializers.h"

namespace vorlane::fake_cloud::testing {
namespace {

// The operation documents of the generated requests, one per operation.
std::vector<gql::OperationPtr> applicationOperations() {
  std::vector<gql::OperationPtr> out;
  for (int a = 0; a < gql::kAreaTableCount; ++a) {
    for (int i = 0; i < gql::kAreaTables[a]->recordCount; ++i) {
      const gql::RecordDesc& d = *gql::kAreaTables[a]->records[i];
      if (d.family != gql::Family::OpReq) continue;
      for (int f = 0; f < d.fieldCount; ++f) {
        if (d.fields[f].type.kind != gql::Kind::Operation || !d.fields[f].preset) continue;
        const gql::Value preset = d.fields[f].preset();
        if (const auto* op = std::get_if<gql::OperationPtr>(&preset.v)) out.push_back(*op);
      }
    }
  }
  return out;
}

std::vector<std::string> variableNames(const gql::OperationDoc& op) {
  std::vector<std::string> names;
  if (const graphql::OperationDefinition* def = op.document.operation(op.operationName)) {
    for (const graphql::VariableDefinition& v : def->variables) names.push_back(v.name);
  }
  return names;
}

// The request bodies' "variables" members to try; a discarded value leaves the member out.
std::vector<Json> oddVariables(const std::vector<std::string>& names) {
  std::vector<Json> out = {Json::value_t::discarded, Json::object(), Json(nullptr), Json("text"), Json::array()};
  for (const Json& each :
       {Json(nullptr), Json::object(), Json("text"), Json(7), Json(2.5), Json(true), Json::array({Json::object()})}) {
    Json all = Json::object();
    for (const std::string& name : names) all[name] = each;
    out.push_back(all);
  }
  // One variable at a time, the others missing: an input object with none of its fields set.
  for (const std::string& name : names) {
    for (const Json& one : {Json::object(), Json::array(), Json(-1)}) out.push_back(Json{{name, one}});
  }
  return out;
}

TEST_F(FakeCloudTest, EveryDocumentWithOddVariablesGetsAnAnswerOrAnError) {
  const std::vector<gql::OperationPtr> operations = applicationOperations();
  ASSERT_GT(operations.size(), 40u);
  const QByteArray account = QByteArray::fromStdString(client->signInAccount(*cloud)["idToken"].get<std::string>());
  const QByteArray anonymous = QByteArray::fromStdString(client->signUpAnonymously()["idToken"].get<std::string>());
  for (const gql::OperationPtr& op : operations) {
    for (const Json& variables : oddVariables(variableNames(*op))) {
      Json body = {{"query", op->sentText()}, {"operationName", op->operationName}};
      if (!variables.is_discarded()) body["variables"] = variables;
      for (const QByteArray& token : {account, anonymous}) {
        const Reply reply = client->postJson(QStringLiteral("/graphql"), body, {{"Authorization", token}});
        SCOPED_TRACE(op->operationName + " " + (variables.is_discarded() ? "<none>" : variables.dump()));
        ASSERT_NE(reply.status, 0) << "no answer";
        const Json answer = reply.json();
        ASSERT_TRUE(answer.is_object()) << reply.body.toStdString();
        EXPECT_TRUE(answer.contains("errors") || (answer.contains("data") && answer["data"].is_object()))
            << answer.dump();
      }
    }
  }
  // Still there, and still itself.
  const Json config = client->graphql(account, kGetRemoteConfigLatest, "GetRemoteConfigLatest").json();
  EXPECT_EQ(config["data"]["getRemoteConfigLatest"]["__typename"], "RemoteConfig") << config.dump();
}

}  // namespace
}  // namespace vorlane::fake_cloud::testing
