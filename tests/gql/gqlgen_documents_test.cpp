// Stored documents are made of whole fragment files: a fragment's file, then the files it imports.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorlane::gql {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(GqlgenDocuments, CarryWholeFragmentFilesInOrderOfUse) {
  fs::path dir = fs::temp_directory_path() / ("gqlgen-docs-" + std::to_string(::getpid()));
  fs::create_directories(dir / "docs" / "area" / "fragments");
  std::ofstream(dir / "schema.graphql") << "type Query { a: Thing }\ntype Thing { b: Int c: Int d: Inner }\n"
                                           "type Inner { e: Int }\n";
  // Two fragments in one file; the query spreads only the second, which imports a third file.
  std::ofstream(dir / "docs" / "area" / "fragments" / "pair.graphql")
      << "fragment First on Thing { b }\nfragment Second on Thing { c d { ...InnerBits } }\n";
  std::ofstream(dir / "docs" / "area" / "fragments" / "inner.graphql") << "fragment InnerBits on Inner { e }\n";
  std::ofstream(dir / "docs" / "area" / "q.graphql") << "query Q { a { ...Second } }\n";
  const std::string cmd = VORLANE_BINARY_DIR "/tools/gqlgen/gqlgen --schema " + (dir / "schema.graphql").string() +
                          " --docs " + (dir / "docs").string() + " --out " + (dir / "out").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string src = slurp(dir / "out" / "gql" / "area.cpp");
  const std::string pair =
      "fragment First on Thing {\n  b\n}\n\nfragment Second on Thing {\n  c\n  d {\n    ...InnerBits\n  }\n}\n\n"
      "fragment InnerBits on Inner {\n  e\n}";
  EXPECT_NE(src.find("kDocumentQ = R\"gql(query Q {\n  a {\n    ...Second\n  }\n}\n\n" + pair + ")gql\""),
            std::string::npos)
      << src;
  // Both fragments of the file hold the same document: one constant, named after the first.
  EXPECT_NE(src.find("kDocumentFirst = R\"gql(" + pair + ")gql\""), std::string::npos) << src;
  EXPECT_EQ(src.find("kDocumentSecond"), std::string::npos) << src;
  const std::string preset = "gql::makeOperation(kDocumentFirst, \"\")";
  const auto once = src.find(preset);
  ASSERT_NE(once, std::string::npos) << src;
  EXPECT_NE(src.find(preset, once + 1), std::string::npos) << src;
  EXPECT_NE(src.find("kDocumentInnerBits = R\"gql(fragment InnerBits on Inner {\n  e\n})gql\""), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vorlane::gql
