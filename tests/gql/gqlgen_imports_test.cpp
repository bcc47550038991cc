// `#import` lines put whole files ahead of the files met by use in stored documents.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorlane::gql {
namespace {

namespace fs = std::filesystem;

class GqlgenImports : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gqlgen-imports-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "docs" / "one" / "fragments");
    fs::create_directories(dir_ / "docs" / "two");
    std::ofstream(dir_ / "schema.graphql") << "type Query { job: Job }\ntype Job { a: A b: B }\n"
                                              "type A { x: Int }\ntype B { y: Int }\n";
    std::ofstream(dir_ / "docs" / "one" / "fragments" / "a.graphql") << "fragment APart on A { x }\n";
    std::ofstream(dir_ / "docs" / "two" / "b.graphql") << "fragment BPart on B { y }\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  int generate() {
    const std::string cmd = VORLANE_BINARY_DIR "/tools/gqlgen/gqlgen --schema " + (dir_ / "schema.graphql").string() +
                            " --docs " + (dir_ / "docs").string() + " --out " + (dir_ / "out").string() + " 2>" +
                            (dir_ / "err.txt").string();
    return std::system(cmd.c_str());
  }
  std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

TEST_F(GqlgenImports, ImportedFilesComeFirstThenFilesByUse) {
  // By use alone APart would come first; the import puts BPart's file ahead of it.
  std::ofstream(dir_ / "docs" / "one" / "fragments" / "job.graphql")
      << "#import \"../../two/b.graphql\"\nfragment JobPart on Job { a { ...APart } b { ...BPart } }\n";
  std::ofstream(dir_ / "docs" / "one" / "q.graphql") << "# import \"fragments/job.graphql\"\nquery Q { job { ...JobPart } }\n";
  ASSERT_EQ(generate(), 0) << slurp(dir_ / "err.txt");
  const std::string src = slurp(dir_ / "out" / "gql" / "one.cpp");
  const std::string block = "fragment JobPart on Job {\n  a {\n    ...APart\n  }\n  b {\n    ...BPart\n  }\n}\n\n"
                            "fragment BPart on B {\n  y\n}\n\nfragment APart on A {\n  x\n}";
  EXPECT_NE(src.find("kDocumentJobPart = R\"gql(" + block + ")gql\""), std::string::npos) << src;
  EXPECT_NE(src.find("kDocumentQ = R\"gql(query Q {\n  job {\n    ...JobPart\n  }\n}\n\n" + block + ")gql\""),
            std::string::npos)
      << src;
}

TEST_F(GqlgenImports, UnknownImportFailsTheRun) {
  std::ofstream(dir_ / "docs" / "one" / "fragments" / "job.graphql")
      << "#import \"missing.graphql\"\nfragment JobPart on Job { a { ...APart } }\n";
  EXPECT_NE(generate(), 0);
  EXPECT_NE(slurp(dir_ / "err.txt").find("imports unknown file"), std::string::npos) << slurp(dir_ / "err.txt");
}

}  // namespace
}  // namespace vorlane::gql
