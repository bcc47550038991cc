/*
 * Checks generated GraphQL records in process, then runs the gqlgen tool as a child process and
 * inspects its exit status and text. The record tests build values from JSON or builders and
 * compare their JSON, printed form, equality and hash, including the errors for null or mistyped
 * fields. The listing tests need the tool and its records listing to be built beforehand. Those
 * that feed it their own schema write a scratch directory first, run the tool on it and remove the
 * directory at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "gql/common.h"
#include "gql/schema.h"
#include "lib/graphql/printer.h"

namespace vorlane::gql {
namespace {

TEST(ScalarRecords, WrapOneTextWrittenAsABareString) {
  // The text is carried as given: nothing checks that it is a date, and the JSON scalar below
  // stays a string instead of being parsed into an object.
  auto date = GAWSDate::of("not a date");
  EXPECT_EQ(date->toJson(), Json("not a date"));
  EXPECT_EQ(*GAWSDate::fromJson(Json("not a date")), *date);
  auto json = GAWSJSON::of(R"({"a":1})");
  EXPECT_EQ(json->toJson(), Json(R"({"a":1})"));
  // Empty text is a legal value, unlike the null further down, which throws.
  EXPECT_EQ(GAWSURL::of("")->toJson(), Json(""));
  // Comparing through the base type lets two different record classes meet; equal text "x" is not
  // enough when the classes differ.
  EXPECT_FALSE(static_cast<const RecordData&>(*GAWSDate::of("x")) == *GAWSTime::of("x"));
  EXPECT_EQ(date->toString(), "GAWSDate {\n  value=not a date,\n}");
  EXPECT_THROW(GAWSEmail::fromJson(Json(5)), DeserializationError);
  EXPECT_THROW(GAWSEmail::fromJson(Json::object()), DeserializationError);
  try {
    // Reaching the line after this one means nothing was thrown, so it records the failure itself.
    GAWSDate::of(std::nullopt);
    ADD_FAILURE();
  } catch (const NullFieldError& e) {
    EXPECT_EQ(e.record(), "GAWSDate");
    EXPECT_EQ(e.field(), "value");
  }
  for (const char* name : {"GAWSDate", "GAWSDateTime", "GAWSEmail", "GAWSIPAddress", "GAWSJSON", "GAWSPhone",
                           "GAWSTime", "GAWSTimestamp", "GAWSURL"}) {
    const Serializer* s = serializers().forWireName(name);
    // Both checks must be fatal, because the pointers are dereferenced right after them.
    ASSERT_NE(s, nullptr) << name;
    ASSERT_NE(s->record, nullptr);
    EXPECT_EQ(s->record->family, Family::Scalar);
  }
}

// Takes the fragment's interface, so the call below shows that a result record can be passed
// wherever the fragment is expected: 3 + 4 gives 7.
int64_t sumOf(const GVector2Int& v) { return v.x() + v.y(); }

TEST(Vector2IntFragment, ResultRecordKeepsItsTypenamePreset) {
  auto v = GVector2IntData::fromJson(Json::parse(R"({"x":3,"y":4})"));
  // The input JSON has no __typename; the record supplies it and writes it back out.
  EXPECT_EQ(v->G__typename(), "Vector2Int");
  EXPECT_EQ(v->toJson().dump(), R"({"__typename":"Vector2Int","x":3,"y":4})");
  EXPECT_EQ(v->toString(), "GVector2IntData {\n  G__typename=Vector2Int,\n  x=3,\n  y=4,\n}");
  EXPECT_EQ(sumOf(*v), 7);
  EXPECT_EQ(serializers().forWireName("GVector2IntData"), serializers().forKind<GVector2IntData>());
  try {
    // The missing y surfaces as a deserialization error whose message wraps the null-field text,
    // not as a bare NullFieldError.
    GVector2IntData::fromJson(Json::parse(R"({"x":3})"));
    ADD_FAILURE();
  } catch (const DeserializationError& e) {
    EXPECT_STREQ(e.what(),
                 "Deserializing to 'GVector2IntData' failed due to: Tried to construct class \"GVector2IntData\" with "
                 "null for non-nullable field \"y\".");
  }
  // A fractional number is refused for an integer field, not truncated to 4.
  EXPECT_THROW(GVector2IntData::fromJson(Json::parse(R"({"x":3,"y":4.5})")), DeserializationError);
}

TEST(Vector2IntFragment, VariablesAndRequestRecords) {
  // The unknown key "a" is dropped, so the result equals a record created with nothing set.
  auto vars = GVector2IntVars::fromJson(Json::parse(R"({"a":1})"));
  EXPECT_EQ(*vars, *GVector2IntVars::create());
  EXPECT_EQ(vars->hash(), GVector2IntVars::create()->hash());
  EXPECT_EQ(vars->toJson(), Json::object());
  auto req = GVector2IntReq::create([](GVector2IntReqBuilder& b) { b.set_idFields(Json{{"id", "v1"}}); });
  EXPECT_EQ(req->fragmentName(), "Vector2Int");
  EXPECT_EQ(graphql::print(req->document().document), "fragment Vector2Int on Vector2Int {\n  x\n  y\n}");
  // The builder never set vars, yet the request holds an empty variables record by default;
  // idFields has no such default, hence the throw below.
  EXPECT_EQ(*req->vars().toBuilder().build(), *GVector2IntVars::create());
  auto again = GVector2IntReq::create([](GVector2IntReqBuilder& b) { b.set_idFields(Json{{"id", "v1"}}); });
  EXPECT_EQ(*req, *again);
  EXPECT_EQ(req->hash(), again->hash());
  try {
    GVector2IntReq::create();
    ADD_FAILURE();
  } catch (const NullFieldError& e) {
    EXPECT_EQ(e.record(), "GVector2IntReq");
    EXPECT_EQ(e.field(), "idFields");
  }
  // A parsed document has no JSON form.
  EXPECT_THROW(req->toJson(), NoSerializerError);
}

// Reads whitespace-separated pairs and tallies the first word of each. An entry must have exactly
// two words, since a third would shift every later pair.
std::map<std::string, int> familyCounts(std::istream& in) {
  std::map<std::string, int> counts;
  std::string family, name;
  while (in >> family >> name) ++counts[family];
  return counts;
}

TEST(GqlgenListing, CountsTheSchemaKindsAndMatchesTheBuild) {
  std::ifstream records(VORLANE_BINARY_DIR "/gql/records.txt");
  ASSERT_TRUE(records) << "the build writes the listing";
  // Buffered so that the text can be used twice: extraction moves the read position, but str()
  // still returns the whole content for the final comparison.
  std::stringstream built;
  built << records.rdbuf();
  auto counts = familyCounts(built);
  // These totals are exact, so adding or removing a schema type of one of these families means
  // updating them. A family absent from the listing reads as 0.
  EXPECT_EQ(counts["input"], 84);
  EXPECT_EQ(counts["enum"], 65);
  EXPECT_EQ(counts["scalar"], 9);

  // The listing mode prints the same, from the same inputs.
  const std::string root = VORLANE_TEST_DATA_DIR "/../..";
  const std::string cmd =
      VORLANE_BINARY_DIR "/tools/gqlgen/gqlgen --schema " + root + "/gql/schema.graphql --docs " + root + "/gql --list";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string listed;
  char buf[4096];
  // The buffer is not null-terminated, so the byte count from each read decides how much is
  // appended.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) listed.append(buf, n);
  EXPECT_EQ(pclose(p), 0);
  EXPECT_EQ(listed, built.str());
}

// Folds stderr into the returned text so that callers can search it for error messages. The status
// is the raw value from pclose, which is why callers only compare it with zero.
std::string run(const std::string& cmd, int& status) {
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  status = pclose(p);
  return out;
}

TEST(GqlgenListing, RejectsDocumentsTheSchemaCannotAnswer) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's directories.
  fs::path dir = fs::temp_directory_path() / ("gqlgen-test-" + std::to_string(::getpid()));
  fs::create_directories(dir / "docs" / "area");
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // tool starts.
  std::ofstream(dir / "schema.graphql") << "type Query { a: Thing }\ntype Thing { b: Int }\n";
  struct Case {
    const char* doc;
    const char* error;
  };
  for (const Case& c :
       {Case{"query Q { a { c } }", "type Thing has no field c"},
        Case{"query Q { a { ...Missing } }", "unknown fragment Missing"}, Case{"query Q { a { b }", "syntax error"}}) {
    // Each case overwrites the same document, so the tool sees one faulty input at a time.
    std::ofstream(dir / "docs" / "area" / "doc.graphql") << c.doc;
    int status = 0;
    std::string out = run(VORLANE_BINARY_DIR "/tools/gqlgen/gqlgen --schema " + (dir / "schema.graphql").string() +
                              " --docs " + (dir / "docs").string() + " --out " + (dir / "out").string(),
                          status);
    EXPECT_NE(status, 0) << c.doc;
    EXPECT_NE(out.find(c.error), std::string::npos) << out;
  }
  // Checked after all the cases: a rejected document must not even create the output directory.
  EXPECT_FALSE(fs::exists(dir / "out"));
  fs::remove_all(dir);
}

TEST(GqlgenListing, JoinsTheSchemaPartsOfAreas) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("gqlgen-parts-" + std::to_string(::getpid()));
  fs::create_directories(dir / "docs" / "one");
  fs::create_directories(dir / "docs" / "two");
  std::ofstream(dir / "schema.graphql") << "type Query { a: Thing }\n";
  std::ofstream(dir / "docs" / "one" / "schema.graphqls") << "type Thing { b: Int }\n";
  std::ofstream(dir / "docs" / "one" / "q.graphql") << "query One { a { b } }";
  // Asks for c, which area one's part does not declare, so this query depends on the part that
  // area two adds in the loop.
  std::ofstream(dir / "docs" / "two" / "q.graphql") << "query Two { a { b c } }";
  const std::string cmd = VORLANE_BINARY_DIR "/tools/gqlgen/gqlgen --schema " + (dir / "schema.graphql").string() +
                          " --docs " + (dir / "docs").string() + " --list";
  struct Case {
    const char* twoSchema;
    bool ok;
    const char* expect;
  };
  // Repeating b as Int and adding c merges into one Thing with both fields, and repeating Query.a
  // with the same type is also accepted. Declaring b as String conflicts with Int, and an enum
  // cannot share a name with an object type.
  for (const Case& c : {Case{"type Thing { b: Int c: String }\n", true, "nested GTwoData_a"},
                        Case{"type Thing { c: Int! }\ntype Query { a: Thing }\n", true, "op-req GTwoReq"},
                        Case{"type Thing { b: String }\n", false, "declared twice with different types"},
                        Case{"enum Thing { X }\n", false, "defined twice"}}) {
    std::ofstream(dir / "docs" / "two" / "schema.graphqls") << c.twoSchema;
    int status = 0;
    const std::string out = run(cmd, status);
    EXPECT_EQ(status == 0, c.ok) << c.twoSchema << out;
    EXPECT_NE(out.find(c.expect), std::string::npos) << c.twoSchema << out;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vorlane::gql
