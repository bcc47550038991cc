// gqlgen's headers: one per operation or fragment and per schema type, each including the
// headers of what it uses; an umbrella and forward declarations per area. Two names for one
// header, or a build list of outputs that differs from the files written, stop the run.

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/gql/gqlgen_scratch.h"

namespace vorlane::gql {
namespace {

namespace fs = std::filesystem;

// A small tree of two areas in which the query of one spreads the fragment of the other, so that
// includes have to cross areas. The tests start from it and add or remove files as they need.
class GqlgenHeaders : public GqlgenScratch {
 protected:
  // JobKind is used twice, as a field the query selects and as a member of its filter input, so
  // two headers need the enumeration's header.
  void SetUp() override {
    put("schema.graphql",
        "type Query { job(filter: JobFilterInput): Job }\n"
        "type Job { a: A kind: JobKind }\ntype A { x: Int }\n"
        "enum JobKind { Quick Slow }\ninput JobFilterInput { kind: JobKind }\n");
    put("docs/one/a.graphql", "fragment APart on A { x }\n");
    put("docs/two/q.graphql",
        "query GetJobPart($filter: JobFilterInput) { job(filter: $filter) { a { ...APart } kind } }\n");
  }
  // Paths are relative to the output folder, so they can be compared with plain literals and
  // written to the --expect list as they are. The folder has to exist, as the iterator throws
  // otherwise, so call this after a successful run.
  std::set<std::string> written() {
    std::set<std::string> files;
    for (const auto& f : fs::recursive_directory_iterator(dir_ / "out"))
      if (f.is_regular_file()) files.insert(fs::relative(f.path(), dir_ / "out").string());
    return files;
  }
};

bool includes(const std::string& header, const std::string& path) {
  return header.find("#include \"" + path + "\"") != std::string::npos;
}

TEST_F(GqlgenHeaders, EachDefinitionHasAHeaderThatIncludesOnlyWhatItUses) {
  ASSERT_EQ(generate(), 0) << errors();
  // Fourteen files: a source, an umbrella and forward declarations for each of one, two and
  // schema, four headers for single definitions, and the registry. Just the enumeration and the
  // input type get schema headers; the object types Query, Job and A get none.
  const std::set<std::string> expected = {"gql/one.cpp",
                                          "gql/one.h",
                                          "gql/one_fwd.h",
                                          "gql/one/a_part.h",
                                          "gql/two.cpp",
                                          "gql/two.h",
                                          "gql/two_fwd.h",
                                          "gql/two/get_job_part.h",
                                          "gql/schema.cpp",
                                          "gql/schema.h",
                                          "gql/schema_fwd.h",
                                          "gql/schema/job_kind.h",
                                          "gql/schema/job_filter_input.h",
                                          "gql/registry.cpp"};
  EXPECT_EQ(written(), expected);

  const std::string query = out("gql/two/get_job_part.h");
  EXPECT_NE(query.find("class GGetJobPartReq final"), std::string::npos);
  // The fragment it spreads and the schema types of its variables and fields, one by one.
  for (const char* used : {"gql/one/a_part.h", "gql/schema/job_filter_input.h", "gql/schema/job_kind.h"})
    EXPECT_TRUE(includes(query, used)) << used;
  for (const char* umbrella : {"gql/one.h", "gql/two.h", "gql/schema.h"}) EXPECT_FALSE(includes(query, umbrella));
  EXPECT_TRUE(includes(out("gql/schema/job_filter_input.h"), "gql/schema/job_kind.h"));

  EXPECT_TRUE(includes(out("gql/two.h"), "gql/two/get_job_part.h"));
  EXPECT_TRUE(includes(out("gql/schema.h"), "gql/schema/job_filter_input.h"));
  const std::string fwd = out("gql/two_fwd.h");
  EXPECT_NE(fwd.find("class GGetJobPartReq;\nclass GGetJobPartReqBuilder;"), std::string::npos) << fwd;
  EXPECT_EQ(fwd.find("#include"), std::string::npos);
}

TEST_F(GqlgenHeaders, TwoNamesForOneHeaderFailBeforeAnythingIsWritten) {
  // Both make gql/one/a_part.h.
  std::ofstream(dir_ / "docs" / "one" / "b.graphql") << "fragment A_Part on A { x }\n";
  EXPECT_NE(generate(), 0);
  const std::string err = errors();
  EXPECT_NE(err.find("both map to gql/one/a_part.h"), std::string::npos) << err;
  // No run has succeeded in this folder, so a missing output folder shows that the clash is found
  // before the first write.
  EXPECT_FALSE(fs::exists(dir_ / "out"));
}

// The folder name is used as it stands in file names and C++ names: anything else stops the run.
TEST_F(GqlgenHeaders, AnAreaFolderThatIsNoAreaNameFailsBeforeAnythingIsWritten) {
  // Each name breaks the rule in one way: a hyphen, a capital letter, a space.
  for (const char* folder : {"fcm-tokens", "Jobs", "remote config"}) {
    fs::create_directories(dir_ / "docs" / folder);
    std::ofstream(dir_ / "docs" / folder / "c.graphql") << "fragment CPart on A { x }\n";
    EXPECT_NE(generate(), 0) << folder;
    const std::string err = slurp(dir_ / "err.txt");
    EXPECT_NE(err.find(std::string("area folder \"") + folder + "\" is not an area name"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir_ / "out")) << folder;
    // Takes the bad folder away so that the next round has one fault, and so that the last run
    // succeeds and shows that nothing else was wrong.
    fs::remove_all(dir_ / "docs" / folder);
  }
  EXPECT_EQ(generate(), 0) << slurp(dir_ / "err.txt");
}

TEST_F(GqlgenHeaders, TheBuildListOfOutputsMustMatch) {
  ASSERT_EQ(generate(), 0) << errors();
  std::set<std::string> list = written();
  const fs::path expect = dir_ / "expected.txt";
  // list is captured by reference, so a later call writes its edited state over the old file. The
  // stream closes when the lambda ends, before gqlgen reads the file.
  auto writeList = [&] {
    std::ofstream o(expect);
    for (const auto& f : list) o << f << "\n";
  };
  writeList();
  EXPECT_EQ(generate("--expect " + expect.string()), 0) << errors();

  // Renaming one entry gives both kinds of mismatch at once: get_job.h is listed and not
  // generated, get_job_part.h generated and not listed.
  list.erase("gql/two/get_job_part.h");
  list.insert("gql/two/get_job.h");
  writeList();
  // The first run's files would hide whether the failing run wrote anything, so they go first.
  fs::remove_all(dir_ / "out");
  EXPECT_NE(generate("--expect " + expect.string()), 0);
  const std::string err = errors();
  EXPECT_NE(err.find("not generated: gql/two/get_job.h;"), std::string::npos) << err;
  EXPECT_NE(err.find("not listed: gql/two/get_job_part.h;"), std::string::npos) << err;
  EXPECT_NE(err.find("re-run cmake"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir_ / "out"));
}

TEST_F(GqlgenHeaders, TheHeaderOfARemovedFragmentGoes) {
  std::ofstream(dir_ / "docs" / "one" / "b.graphql") << "fragment BPart on A { x }\n";
  ASSERT_EQ(generate(), 0) << errors();
  ASSERT_TRUE(fs::exists(dir_ / "out" / "gql" / "one" / "b_part.h"));
  // Not written by gqlgen: kept.
  std::ofstream(dir_ / "out" / "gql" / "one" / "notes.h") << "#pragma once\n";
  // Just the source goes; the output stays, because the second run has to find the old header and
  // remove it itself.
  fs::remove(dir_ / "docs" / "one" / "b.graphql");
  ASSERT_EQ(generate(), 0) << errors();
  EXPECT_FALSE(fs::exists(dir_ / "out" / "gql" / "one" / "b_part.h"));
  EXPECT_TRUE(fs::exists(dir_ / "out" / "gql" / "one" / "a_part.h"));
  EXPECT_TRUE(fs::exists(dir_ / "out" / "gql" / "one" / "notes.h"));
}

}  // namespace
}  // namespace vorlane::gql
