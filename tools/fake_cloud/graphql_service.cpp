/*
 * Answers GraphQL requests over HTTP. The constructor declares the schema and a table of resolvers
 * under matching type and field names; a request is then authenticated, parsed and validated, its
 * variables and arguments are checked, and only after that do its resolvers run one by one and
 * have their results projected. Resolvers share the core state and return either a full object or
 * a Failure. The login token calls build on each other: a token is created, confirmed by a
 * signed-in account, then redeemed once for a custom token.
 */
#include "tools/fake_cloud/graphql_service.h"
#include "tools/fake_cloud/scene_feed_service.h"

#include <algorithm>
#include <set>

#include "tools/fake_cloud/asset_service.h"
#include "tools/fake_cloud/backend_errors.h"
#include "tools/fake_cloud/composable_service.h"
#include "tools/fake_cloud/feed_service.h"
#include "tools/fake_cloud/generated_scenes.h"
#include "tools/fake_cloud/jobs_service.h"
#include "tools/fake_cloud/render_feed_service.h"
#include "tools/fake_cloud/storage_service.h"
#include "tools/fake_cloud/take_seed.h"
#include "tools/fake_cloud/version_commands_service.h"

#include "lib/graphql/printer.h"

namespace vorlane::fake_cloud {

namespace {

// The names that coerce accepts for a FileClass. An accepted name also becomes the last part of
// the storage key in createUploadSlot.
const std::set<std::string> kFileClasses = {"asset_glb",
                                            "asset_usdz",
                                            "asset_blend",
                                            "asset_blend_zip",
                                            "scene_blend",
                                            "scene_blend_delta",
                                            "asset_thumbnail",
                                            "profile_picture",
                                            "ar_still_backplate",
                                            "ar_still_backplate_depth",
                                            "ar_still_backplate_human_depth",
                                            "ar_video_backplate",
                                            "ar_video_audio",
                                            "ar_video_backplate_prores",
                                            "ar_video_backplate_depth_zip",
                                            "ar_video_backplate_human_depth_zip",
                                            "unity_raw_cubemap",
                                            "environment_mesh",
                                            "frame_pack",
                                            "ar_world_map",
                                            "asset_banner",
                                            "pack_image_banner"};

// Input object types: field name and type, in schema order.
const std::map<std::string, std::vector<std::pair<std::string, std::string>>> kInputTypes = {
    {"AuthTokenGenerateInput", {{"uid", "String!"}}},
    {"LoginTokenVerifyInput", {{"token", "String!"}}},
    {"UploadSlotIn", {{"checksum", "String!"}, {"file_class", "FileClass!"}}},
};

// Arguments of the root fields.
const std::map<std::string, std::vector<std::pair<std::string, std::string>>> kArguments = {
    {"Mutation.createLoginToken", {}},
    {"Mutation.verifyLoginToken", {{"verify_in", "LoginTokenVerifyInput!"}}},
    {"Mutation.generateAuthToken", {{"generate_in", "AuthTokenGenerateInput!"}}},
    {"Mutation.createUploadSlot", {{"upload_slot_in", "UploadSlotIn!"}}},
    {"Query.getRemoteConfigLatest", {}},
};

// An input type of the fake's own or of the feeds; null when unknown.
const std::vector<std::pair<std::string, std::string>>* inputTypeFields(const std::string& name) {
  // The first table that knows the name wins. Each find() is compared with the end() of a second
  // call, so every accessor has to return a reference to one lasting map, not a fresh copy.
  if (auto it = kInputTypes.find(name); it != kInputTypes.end()) return &it->second;
  if (auto it = FeedService::inputTypes().find(name); it != FeedService::inputTypes().end()) return &it->second;
  if (auto it = splatInputTypes().find(name); it != splatInputTypes().end()) return &it->second;
  if (auto it = assetInputTypes().find(name); it != assetInputTypes().end()) return &it->second;
  if (auto it = jobsInputTypes().find(name); it != jobsInputTypes().end()) return &it->second;
  if (auto it = renderFeedInputTypes().find(name); it != renderFeedInputTypes().end()) return &it->second;
  return nullptr;
}

// Expects the bare type name, without the list brackets or "!". A new table of enumerations has to
// be added both here and in coerce: here alone, coerce would report its types as unknown; there
// alone, variables of those types would be refused.
bool knownType(const std::string& named) {
  static const std::set<std::string> scalars = {"String", "Int", "Float", "Boolean", "ID", "FileClass"};
  return scalars.count(named) || inputTypeFields(named) || FeedService::enumTypes().count(named) ||
         assetEnumTypes().count(named) || jobsEnumTypes().count(named) || renderFeedEnumTypes().count(named);
}

// Checks a value against an input type; the text of the first problem, or nothing.
std::optional<std::string> coerce(const std::string& type, const Json& value, const std::string& path) {
  // The type is peeled from the outside in. "[String!]!" is non-null with the inner type
  // "[String!]", whose elements are then checked as "String!".
  const bool nonNull = !type.empty() && type.back() == '!';
  const std::string inner = nonNull ? type.substr(0, type.size() - 1) : type;
  // Settles null for all types at once, so the checks below see real values only.
  if (value.is_null()) {
    if (nonNull) return "Null value for NonNull type '" + type + "' at '" + path + "'";
    return std::nullopt;
  }
  if (inner.front() == '[') {
    const std::string element = inner.substr(1, inner.size() - 2);
    // A single value is accepted where a list is expected and checked as if it were one element.
    // The value is only checked here, not wrapped, so a resolver still receives it bare.
    if (!value.is_array()) return coerce(element, value, path);
    for (size_t i = 0; i < value.size(); ++i) {
      // The index goes into the path, so a fault in the third element of "ids" is reported at
      // "ids[2]".
      if (auto e = coerce(element, value[i], path + "[" + std::to_string(i) + "]")) return e;
    }
    return std::nullopt;
  }
  if (inner == "String" || inner == "ID") {
    // An ID may also be written as an integer, a String may not.
    if (!value.is_string() && !(inner == "ID" && value.is_number_integer()))
      return "Expected type '" + inner + "' at '" + path + "'";
    return std::nullopt;
  }
  // Goes by how the number is stored: 3 passes, while 3.0 is a floating-point value and is
  // refused.
  if (inner == "Int")
    return value.is_number_integer() ? std::nullopt
                                     : std::optional<std::string>("Expected type 'Int' at '" + path + "'");
  // Integers pass as well, so 3 is a valid Float.
  if (inner == "Float")
    return value.is_number() ? std::nullopt : std::optional<std::string>("Expected type 'Float' at '" + path + "'");
  if (inner == "Boolean")
    return value.is_boolean() ? std::nullopt : std::optional<std::string>("Expected type 'Boolean' at '" + path + "'");
  if (inner == "FileClass") {
    // Enumeration values arrive as strings, both from the JSON variables and from literals in the
    // document, which gqlValue turns into their names.
    if (!value.is_string() || !kFileClasses.count(value.get<std::string>())) {
      return "Invalid input for Enum 'FileClass'. No value found for name '" +
             (value.is_string() ? value.get<std::string>() : value.dump()) + "'";
    }
    return std::nullopt;
  }
  if (auto e = FeedService::enumTypes().find(inner); e != FeedService::enumTypes().end()) {
    if (!value.is_string() || !e->second.count(value.get<std::string>())) {
      return "Invalid input for Enum '" + inner + "'. No value found for name '" +
             (value.is_string() ? value.get<std::string>() : value.dump()) + "'";
    }
    return std::nullopt;
  }
  if (auto e = renderFeedEnumTypes().find(inner); e != renderFeedEnumTypes().end()) {
    if (!value.is_string() || !e->second.count(value.get<std::string>())) {
      return "Invalid input for Enum '" + inner + "'. No value found for name '" +
             (value.is_string() ? value.get<std::string>() : value.dump()) + "'";
    }
    return std::nullopt;
  }
  // The values in this table and the next are searched in sequence with std::find, where the
  // tables above offer count().
  if (auto e = jobsEnumTypes().find(inner); e != jobsEnumTypes().end()) {
    if (!value.is_string() ||
        std::find(e->second.begin(), e->second.end(), value.get<std::string>()) == e->second.end()) {
      return "Invalid input for Enum '" + inner + "'. No value found for name '" +
             (value.is_string() ? value.get<std::string>() : value.dump()) + "'";
    }
    return std::nullopt;
  }
  if (auto e = assetEnumTypes().find(inner); e != assetEnumTypes().end()) {
    if (!value.is_string() ||
        std::find(e->second.begin(), e->second.end(), value.get<std::string>()) == e->second.end()) {
      return "Invalid input for Enum '" + inner + "'. No value found for name '" +
             (value.is_string() ? value.get<std::string>() : value.dump()) + "'";
    }
    return std::nullopt;
  }
  // Whatever is left must be an input object, so a name that no table knows ends here.
  const auto* fields = inputTypeFields(inner);
  if (!fields) return "Unknown type " + inner;
  if (!value.is_object()) return "Expected type '" + inner + "' at '" + path + "'";
  // Unknown keys are looked for before missing ones, so a misspelt required field is reported
  // under the name the caller wrote: "cheksum" in an UploadSlotIn gives "Unknown field", not a
  // missing "checksum".
  for (const auto& [key, v] : value.items()) {
    const bool known = std::any_of(fields->begin(), fields->end(), [&](const auto& f) { return f.first == key; });
    if (!known) return "Unknown field '" + key + "' in input type '" + inner + "' at '" + path + "'";
  }
  // A field that is absent and one that is null take different ways: an absent one fails here if
  // its type ends in "!", while a null one goes on to coerce, which gives the null message. The
  // path grows with each level, as in "upload_slot_in.checksum".
  for (const auto& [field, fieldType] : *fields) {
    if (!value.contains(field)) {
      if (fieldType.back() == '!') return "Missing required field '" + field + "' of '" + inner + "' at '" + path + "'";
      continue;
    }
    if (auto e = coerce(fieldType, value[field], path + "." + field)) return e;
  }
  return std::nullopt;
}

// A line of 0 means that the error has no place in the document, and locations is then an empty
// list instead of a made-up position.
Json gqlErrorObject(const std::string& message, const std::string& errorType, int line, int column,
                    const Json& path = Json(nullptr)) {
  Json e = {{"path", path}, {"data", nullptr}, {"errorType", errorType}, {"errorInfo", nullptr}};
  e["locations"] =
      line > 0 ? Json::array({{{"line", line}, {"column", column}, {"sourceName", nullptr}}}) : Json::array();
  e["message"] = message;
  return e;
}

// Refuses at the HTTP level with status 401; the body has errors but no data key, unlike the
// answers given once a document has been read.
HttpResponse unauthorized(const std::string& message) {
  return HttpResponse::json(
      401, Json{{"errors", Json::array({{{"errorType", "UnauthorizedException"}, {"message", message}}})}});
}

}  // namespace

// Carries __typename because projectGql reads the concrete type from it to decide which fragments
// apply.
Json loginTokenObject(const LoginTokenEntry& entry) {
  return Json{{"__typename", "LoginToken"},    {"uid", entry.uid},
              {"verified", entry.verified},    {"token", entry.token},
              {"created_at", entry.createdAt}, {"updated_at", entry.updatedAt}};
}

// A root field needs three entries that agree on its name: a field in the schema, or validation
// refuses it; a list of arguments in one of the tables that checkArguments searches; and a
// resolver here. The lambdas capture this, so the service has to stay at one address for as long
// as they may be called.
GraphqlService::GraphqlService(CloudCore& core, AuthService& auth, StorageService& storage, Hooks hooks)
    : core_(core), auth_(auth), storage_(storage), hooks_(std::move(hooks)) {
  const GqlFieldType str{"String"};
  schema_.addObject("Query", {{"getRemoteConfigLatest", {"RemoteConfig"}},
                              {"getComposablesPeekFeed", {"ComposablePeek", true}},
                              {"getTakePeekFeed", {"TakePeek", true}},
                              {"getRenderPeekFeed", {"RenderPeek", true}}});
  // Safe to call after the lines above in either order of fields, because addObject adds to a
  // registered type instead of replacing it.
  feeds_.addSchema(schema_);
  schema_.addObject("Mutation", {{"createLoginToken", {"LoginToken"}},
                                 {"verifyLoginToken", {"LoginToken"}},
                                 {"generateAuthToken", {"AuthTokenResponse"}},
                                 {"createUploadSlot", {"UploadSlot"}}});
  schema_.addObject(
      "LoginToken",
      {{"uid", str}, {"verified", {"Boolean"}}, {"token", str}, {"created_at", str}, {"updated_at", str}});
  schema_.addObject("AuthTokenResponse", {{"custom_firebase_token", str}});
  schema_.addObject("RemoteConfig", {{"version", {"Int"}}, {"created_at", str}, {"data", str}});
  schema_.addObject("UploadSlot", {{"uid", str},
                                   {"file_class", {"FileClass"}},
                                   {"checksum", str},
                                   {"status", {"UploadSlotStatus"}},
                                   {"upload_expires_at", str},
                                   {"upload_params", {"UploadUrl"}}});
  schema_.addObject("UploadUrl", {{"url", str}, {"fields", str}});
  schema_.addObject("UnconsumedUploadSlotStatus", {{"message", str}});
  schema_.addObject("ConsumedUploadSlotStatus", {{"size_bytes", {"Int"}}});
  // A query has to use fragments on the two member types to reach message or size_bytes, since the
  // union itself offers only __typename.
  schema_.addUnion("UploadSlotStatus", {"UnconsumedUploadSlotStatus", "ConsumedUploadSlotStatus"});
  addSplatSchema(schema_);
  addAssetSchema(schema_);
  addJobsSchema(schema_);

  // The key must be spelled exactly as handle builds it: root type, a dot, then the field's name,
  // not its alias.
  resolvers_["Mutation.createLoginToken"] = [this](const Json&, const AuthUser& user) {
    return createLoginToken(user);
  };
  resolvers_["Mutation.verifyLoginToken"] = [this](const Json& a, const AuthUser& user) {
    return verifyLoginTokenField(a, user);
  };
  resolvers_["Mutation.generateAuthToken"] = [this](const Json& a, const AuthUser&) { return generateAuthToken(a); };
  resolvers_["Query.getRemoteConfigLatest"] = [this](const Json&, const AuthUser&) { return getRemoteConfigLatest(); };
  resolvers_["Query.getComposablesPeekFeed"] = [this](const Json& a, const AuthUser& user) {
    return Result(sceneFeed_.answer(core_.state, a, user));
  };
  resolvers_["Query.getTakePeekFeed"] = [this](const Json& a, const AuthUser& user) {
    const Json filter = a.value("feed_filter_in", Json::object());
    // The default in value() covers only an absent filter; a filter sent as null comes back as
    // null, hence the is_object test before reading from it.
    const Json uid = filter.is_object() ? filter.value("composable_uid", Json()) : Json();
    // Seeded takes are offered only to the account that the state is seeded for; any other account
    // starts from an empty list.
    Json own = user.localId == core_.state.accountFirebaseUid && uid.is_string()
                   ? seededTakeFeedItems(core_.state, uid.get<std::string>())
                   : Json::array();
    // Generated scenes are tried only when no seeded takes were found. takePeeks checks that the
    // uid belongs to the asking account, and its nullopt leaves the list empty.
    if (own.empty() && uid.is_string()) {
      if (auto generated = generated_scenes::takePeeks(core_.state, user.localId, uid.get<std::string>()))
        own = std::move(*generated);
    }
    return Result(feeds_.takeFeed(a, own));
  };
  resolvers_["Query.getRenderPeekFeed"] = [this](const Json& a, const AuthUser& user) {
    return Result(answerRenderFeed(core_.state, a, user.localId));
  };
  resolvers_["Query.getProcessingJobs"] = [this](const Json& a, const AuthUser& user) {
    return Result(answerProcessingJobs(core_, a, user.localId));
  };
  resolvers_["Query.getJobsFeed"] = [this](const Json& a, const AuthUser& user) {
    return Result(answerJobsFeed(core_, a, user.localId));
  };
  resolvers_["Query.batchExportTake"] = [this](const Json& a, const AuthUser& user) {
    return Result(answerBatchExport(core_, storage_, a, user.localId));
  };
  resolvers_["Mutation.batchDeleteTake"] = [this](const Json& a, const AuthUser& user) {
    return Result(answerBatchDelete(core_, a, user.localId));
  };
  resolvers_["Mutation.createUploadSlot"] = [this](const Json& a, const AuthUser& user) {
    return createUploadSlot(a, user);
  };
  resolvers_["Mutation.createComposable"] = [this](const Json& a, const AuthUser& user) -> Result {
    // The URL signing is passed in as a callback, so the called function gets download links
    // without holding the storage service itself.
    AssetAnswer answer = answerCreateComposable(core_, a, user.localId, [this](const std::string& key, qint64 valid) {
      return storage_.signedDownloadUrl(key, valid);
    });
    if (!answer.record) return Failure{answer.error, "DataFetchingException"};
    // The version id is read from the stored composable, found again by the uid in the answer. If
    // the record or an integer id is missing, the hook is not called and the answer is returned
    // all the same.
    const Json* created = recordByUid(core_.state.composables, answer.record->value("uid", std::string()));
    const Json versionId = created ? created->value("current_composable_version_id", Json()) : Json();
    if (versionId.is_number_integer() && hooks_.versionBuildStarted)
      hooks_.versionBuildStarted(versionId.get<qint64>());
    return *answer.record;
  };
  resolvers_["Mutation.updateComposableVersion"] = [this](const Json& a, const AuthUser& user) -> Result {
    AssetAnswer answer = answerUpdateComposableVersion(
        core_, a, user.localId,
        [this](const std::string& key, qint64 valid) { return storage_.signedDownloadUrl(key, valid); });
    // An answer without a record carries its error text instead, which becomes the Failure's
    // message.
    if (!answer.record) return Failure{answer.error, "DataFetchingException"};
    return *answer.record;
  };
  // The two mutations differ only in the name of their input argument and in the flag passed on.
  // The flag is captured by value because the loop variable is gone when the resolver runs.
  for (const bool regenerate : {false, true}) {
    resolvers_[regenerate ? "Mutation.regenerateSplat" : "Mutation.generateSplat"] =
        [this, regenerate](const Json& a, const AuthUser& user) -> Result {
      const Json input = a.value(regenerate ? "regenerate_splat_in" : "generate_splat_in", Json::object());
      SplatAnswer answer = answerSplatMutation(core_.state, input, user.localId, regenerate);
      if (!answer.splat) return Failure{answer.error, "DataFetchingException"};
      return *answer.splat;
    };
  }
}

// Faults of the transport get their own HTTP status: 405 for the method, 401 for the token, 400
// for a body without a query. From the parsing of the document on, the status is 200 and faults
// travel in the errors list with data set to null.
HttpResponse GraphqlService::handle(const HttpRequest& request) {
  if (request.method != "POST") {
    return HttpResponse::json(
        405, Json{{"errors", Json::array({{{"errorType", "MethodNotAllowed"}, {"message", "Use POST"}}})}});
  }
  // The raw ID token, without a scheme, as the endpoint expects it.
  const QByteArray token = request.header("authorization");
  if (token.isEmpty()) return unauthorized("Valid authorization header not provided.");
  const AuthUser* user = auth_.verifyIdToken(token);
  if (!user) return unauthorized("Unable to parse JWT token.");

  const Json body = Json::parse(request.body.toStdString(), nullptr, false);
  // The parse above does not throw; broken JSON gives a discarded value, which is not an object,
  // so this one test covers both malformed text and the wrong shape.
  if (!body.is_object() || !body.contains("query") || !body["query"].is_string()) {
    return HttpResponse::json(400, Json{{"errors", Json::array({{{"errorType", "MalformedHttpRequestException"},
                                                                 {"message", "Unable to parse GraphQL query."}}})}});
  }
  auto fail = [](const Json& error) {
    return HttpResponse::json(200, Json{{"data", nullptr}, {"errors", Json::array({error})}});
  };

  GqlError syntax;
  const auto document = parseGqlDocument(body["query"].get<std::string>(), &syntax);
  if (!document)
    return fail(gqlErrorObject(syntax.message, "MalformedHttpRequestException", syntax.line, syntax.column));

  // An absent, null or non-string operationName reads as the empty string, which below means that
  // no name was given.
  const std::string operationName =
      body.value("operationName", Json(nullptr)).is_string() ? body["operationName"].get<std::string>() : "";
  std::vector<const graphql::OperationDefinition*> operations;
  for (const graphql::Definition& d : document->definitions) {
    if (const auto* op = std::get_if<graphql::OperationDefinition>(&d.node)) operations.push_back(op);
  }
  const graphql::OperationDefinition* operation = nullptr;
  for (const graphql::OperationDefinition* op : operations) {
    // Without a name the document must hold exactly one operation. With a name, that name has to
    // match even when there is only one.
    if (operationName.empty() ? operations.size() == 1 : op->name == operationName) operation = op;
  }
  if (!operation) {
    const std::string message = operationName.empty()
                                    ? "Must provide operation name if query contains multiple operations."
                                    : "Unknown operation named '" + operationName + "'.";
    return fail(gqlErrorObject(message, "ValidationError", 0, 0));
  }

  Json errors = Json::array();
  for (const GqlError& e : validateGqlOperation(*operation, *document, schema_)) {
    errors.push_back(gqlErrorObject(e.message, "ValidationError", e.line, e.column));
  }
  // The errors of the whole operation are returned together, and nothing has been run at this
  // point.
  if (!errors.empty()) return HttpResponse::json(200, Json{{"data", nullptr}, {"errors", errors}});

  Json variables = body.value("variables", Json::object());
  // Clients may send null for no variables; value() returns that null as it is, so it is replaced
  // here.
  if (variables.is_null()) variables = Json::object();
  if (!variables.is_object()) return fail(gqlErrorObject("Variables must be a JSON object.", "ValidationError", 0, 0));
  // This also writes the default values into variables, so it has to run before the root fields
  // are collected and the arguments resolved: both the skip and include conditions and the
  // arguments read from there.
  if (auto e = checkVariables(*operation, variables))
    return fail(gqlErrorObject(*e, "ValidationError", operation->location.line, operation->location.column));

  // Two cases are enough, because an operation whose root type the schema lacks was refused by the
  // validation above.
  const std::string rootType = operation->operation == "mutation" ? "Mutation" : "Query";
  const auto fields = gqlRootFields(*operation, *document, rootType, schema_, variables);
  // The arguments of all root fields are checked before the first resolver runs. With two
  // mutations in one request, a bad argument in the second therefore keeps the first from changing
  // any state.
  for (const graphql::Field* field : fields) {
    if (field->name == "__typename") continue;
    if (auto e = checkArguments(*field, rootType, variables)) {
      errors.push_back(gqlErrorObject(*e, "ValidationError", field->location.line, field->location.column));
    }
  }
  if (!errors.empty()) return HttpResponse::json(200, Json{{"data", nullptr}, {"errors", errors}});

  Json data = Json::object();
  // The fields run in the order of the document, so a later mutation sees what an earlier one
  // changed.
  for (const graphql::Field* field : fields) {
    if (field->name == "__typename") {
      data[field->responseKey()] = rootType;
      continue;
    }
    const Json args = gqlArguments(*field, variables);
    Result result = Failure{};
    try {
      // The lookup is inside the try block on purpose: at() throws when no resolver has the name,
      // and that ends as an internal error in the answer like any exception from the resolver
      // itself.
      result = resolvers_.at(rootType + "." + field->name)(args, *user);
    } catch (const std::exception& e) {
      result = Failure{backendErrorBody(std::string("Internal error: ") + e.what(), error_code::kInternal),
                       "InternalServerError"};
    }
    if (auto* failure = std::get_if<Failure>(&result)) {
      // Every root field is non-null, so one failure nulls the whole answer.
      errors.push_back(gqlErrorObject(failure->message, failure->errorType, field->location.line,
                                      field->location.column, Json::array({field->responseKey()})));
      // Results already gathered are thrown away and the remaining fields do not run, but state
      // changed by earlier resolvers is not rolled back.
      data = nullptr;
      break;
    }
    // Resolvers return their full objects without looking at the selections; the cut to the
    // requested fields happens here.
    data[field->responseKey()] = projectGql(std::get<Json>(result), field->selections, *document, schema_, variables);
  }
  Json answer = {{"data", data}};
  // The errors key is present only when something failed.
  if (!errors.empty()) answer["errors"] = errors;
  return HttpResponse::json(200, answer);
}

// Returns the text of the first problem, or nothing. Variables are changed in place, by filling in
// defaults; entries that the operation does not declare are left alone.
std::optional<std::string> GraphqlService::checkVariables(const graphql::OperationDefinition& operation,
                                                          Json& variables) const {
  for (const graphql::VariableDefinition& var : operation.variables) {
    // The type is printed back to text such as "[String!]!" because coerce works on that form,
    // while knownType gets the base name.
    const std::string type = graphql::print(var.type);
    if (!knownType(var.type.baseName()))
      return "Validation error of type UnknownType: Unknown type " + var.type.baseName();
    // A variable sent as null counts as not given, so a declared default replaces it.
    const bool given = variables.contains(var.name) && !variables[var.name].is_null();
    // The default is resolved against an empty set of variables, so a default cannot take its
    // value from another variable.
    if (!given && var.hasDefault) variables[var.name] = gqlValue(var.defaultValue, Json::object());
    if (!given && !var.hasDefault && var.type.isNonNull()) {
      return "Variable '" + var.name + "' has coerced Null value for NonNull type '" + type + "'";
    }
    // Runs for defaults too, so a default of the wrong type is reported like a value that was
    // sent.
    if (auto e = coerce(type, variables.value(var.name, Json(nullptr)), var.name)) {
      return "Variable '" + var.name + "' has an invalid value: " + *e;
    }
  }
  return std::nullopt;
}

// Resolves the arguments of one root field and checks them against its definition, first for
// unknown names, then for missing ones and wrong types.
std::optional<std::string> GraphqlService::checkArguments(const graphql::Field& field, const std::string& rootType,
                                                          const Json& variables) const {
  const std::string rootField = rootType + "." + field.name;
  // The first table with the field is used. The last lookup is at(), which throws if that table
  // lacks the field too, so a root field without arguments still needs an entry, an empty one, as
  // createLoginToken has.
  const auto& defs = kArguments.count(rootField)              ? kArguments.at(rootField)
                     : splatArguments().count(rootField)      ? splatArguments().at(rootField)
                     : assetArguments().count(rootField)      ? assetArguments().at(rootField)
                     : jobsArguments().count(rootField)       ? jobsArguments().at(rootField)
                     : renderFeedArguments().count(rootField) ? renderFeedArguments().at(rootField)
                                                              : FeedService::arguments().at(rootField);
  const std::string& key = field.responseKey();
  const Json arguments = gqlArguments(field, variables);
  for (const auto& [name, value] : arguments.items()) {
    const auto def = std::find_if(defs.begin(), defs.end(), [&](const auto& d) { return d.first == name; });
    if (def == defs.end())
      return "Validation error of type UnknownArgument: Unknown field argument " + name + " @ '" + key + "'";
  }
  for (const auto& [name, type] : defs) {
    // An argument written with a variable that was not given is present as null, so it goes past
    // this test and coerce reports the null if the type is non-null.
    if (!arguments.contains(name)) {
      if (type.back() == '!')
        return "Validation error of type MissingFieldArgument: Missing field argument " + name + " @ '" + key + "'";
      continue;
    }
    const Json& resolved = arguments[name];
    if (auto e = coerce(type, resolved, name)) {
      return "Validation error of type WrongType: argument '" + name + "' with value '" + resolved.dump() +
             "' is invalid: " + *e + " @ '" + key + "'";
    }
  }
  return std::nullopt;
}

// Stores the entry under its uid and notes it as the newest before the hook is called, so the hook
// already finds it in the state.
GraphqlService::Result GraphqlService::createLoginToken(const AuthUser&) {
  LoginTokenEntry entry;
  entry.uid = randomUuid();
  entry.token = randomToken(24);
  entry.createdAt = core_.isoNow();
  entry.updatedAt = entry.createdAt;
  core_.state.loginTokens[entry.uid] = entry;
  core_.state.newestLoginTokenUid = entry.uid;
  if (hooks_.loginTokenCreated) hooks_.loginTokenCreated(entry);
  return loginTokenObject(entry);
}

// Accepts either the uid or the token of an entry and returns false if neither matches. The
// verified flag can be set both ways, and the account given here is the one that generateAuthToken
// later signs in.
bool GraphqlService::verifyLoginToken(const std::string& uidOrToken, bool verified, const std::string& account) {
  const LoginTokenEntry* found = core_.state.loginTokenByUidOrToken(uidOrToken);
  if (!found) return false;
  // The search gives a const pointer, so the entry is fetched again by its uid to be changed.
  LoginTokenEntry& entry = core_.state.loginTokens[found->uid];
  entry.verified = verified;
  entry.account = account;
  entry.updatedAt = core_.isoNow();
  // Called last, so the hook receives the entry with its new flag, account and time.
  if (hooks_.loginTokenVerified) hooks_.loginTokenVerified(entry);
  return true;
}

GraphqlService::Result GraphqlService::verifyLoginTokenField(const Json& args, const AuthUser& user) {
  // Only a signed-in account (the phone app) confirms a login token.
  if (user.anonymous)
    return Failure{backendErrorBody("Sign in to confirm a login token", error_code::kNotSignedIn), "Unauthorized"};
  // Neither lookup needs a check: checkArguments has already made sure that verify_in is an object
  // with a string token.
  const std::string token = args["verify_in"]["token"].get<std::string>();
  const LoginTokenEntry* found = core_.state.loginTokenByUidOrToken(token);
  // The search also matches a uid, so the token is compared once more; someone who sends only the
  // uid gets "not found".
  if (!found || found->token != token)
    return Failure{backendErrorBody("Login token not found", error_code::kLoginTokenNotFound), "NotFound"};
  // Copied so that the last lookup does not depend on the found pointer after the entry has been
  // changed.
  const std::string uid = found->uid;
  verifyLoginToken(uid, true, user.localId);
  return loginTokenObject(core_.state.loginTokens[uid]);
}

// Trades a login token for a custom token by its uid. The checks run from unknown to unverified to
// already used, each with its own error code, and a refusal leaves the entry unchanged.
GraphqlService::Result GraphqlService::generateAuthToken(const Json& args) {
  const std::string uid = args["generate_in"]["uid"].get<std::string>();
  const auto it = core_.state.loginTokens.find(uid);
  if (it == core_.state.loginTokens.end())
    return Failure{backendErrorBody("Login token not found", error_code::kLoginTokenNotFound), "NotFound"};
  if (!it->second.verified)
    return Failure{backendErrorBody("Login token not verified", error_code::kLoginTokenNotVerified), "Forbidden"};
  if (it->second.redeemed)
    return Failure{backendErrorBody("Login token already used", error_code::kLoginTokenRedeemed), "Forbidden"};
  // Marked as used before the custom token is made, so a second call with the same uid is refused.
  it->second.redeemed = true;
  // An entry that was verified without an account falls back to the account of the state.
  return Json{
      {"__typename", "AuthTokenResponse"},
      {"custom_firebase_token",
       auth_.makeCustomToken(it->second.account.empty() ? core_.state.accountFirebaseUid : it->second.account)}};
}

GraphqlService::Result GraphqlService::getRemoteConfigLatest() {
  // The schema declares data as a String, so the entries are dumped to JSON text, and a client has
  // to parse that string a second time.
  return Json{{"__typename", "RemoteConfig"},
              {"version", core_.state.remoteConfigVersion},
              {"created_at", core_.state.remoteConfigCreatedAt},
              {"data", Json{{"entries", core_.state.remoteConfigEntries}}.dump()}};
}

// Reserves a place for one upload and returns what the client needs to send the file; no file
// content passes through here.
GraphqlService::Result GraphqlService::createUploadSlot(const Json& args, const AuthUser& user) {
  if (user.anonymous)
    return Failure{backendErrorBody("Sign in to upload files", error_code::kNotSignedIn), "Unauthorized"};
  const Json& in = args["upload_slot_in"];
  const std::string checksum = in["checksum"].get<std::string>();
  // The checksum is the Base64 text of an MD5 digest.
  const auto decoded =
      QByteArray::fromBase64Encoding(QByteArray::fromStdString(checksum), QByteArray::AbortOnBase64DecodingErrors);
  // Sixteen bytes make 22 Base64 characters and two "=" of padding, 24 in all. The test for 24
  // therefore also refuses a digest that decodes to 16 bytes but was sent without its padding.
  if (!decoded || decoded.decoded.size() != 16 || checksum.size() != 24) {
    return Failure{backendErrorBody("checksum must be the Base64 text of an MD5 digest", error_code::kBadChecksum),
                   "BadRequest"};
  }
  UploadSlotEntry slot;
  slot.uid = randomUuid();
  slot.fileClass = in["file_class"].get<std::string>();
  slot.checksum = checksum;
  // The fresh uid in the key keeps two uploads of the same file class apart, as in "uploads/", the
  // uid, then "/asset_glb".
  slot.key = "uploads/" + slot.uid + "/" + slot.fileClass;
  // The time is in milliseconds: 3600 * 1000 is 3600000, one hour from now. The text form and the
  // upload fields below are made from this same value, so they name one moment.
  slot.expiresAtMs = core_.nowMs() + 3600 * 1000;
  slot.expiresAt = core_.isoTime(slot.expiresAtMs);
  slot.fields = storage_.uploadFields(slot.key, slot.expiresAtMs);
  // Stored only when complete, with the fields already filled in.
  core_.state.uploadSlots[slot.uid] = slot;
  // The nested status and upload_params need their own __typename: without it, a fragment on
  // UnconsumedUploadSlotStatus would not apply. The upload fields are dumped to text because the
  // schema declares them as a String.
  return Json{{"__typename", "UploadSlot"},
              {"uid", slot.uid},
              {"file_class", slot.fileClass},
              {"checksum", slot.checksum},
              {"status", {{"__typename", "UnconsumedUploadSlotStatus"}, {"message", "Waiting for upload"}}},
              {"upload_expires_at", slot.expiresAt},
              {"upload_params",
               {{"__typename", "UploadUrl"},
                {"url", core_.baseUrl.toStdString() + StorageService::kUploadPath},
                {"fields", slot.fields.dump()}}}};
}

}  // namespace vorlane::fake_cloud
