// gqlgen's stored documents: a file's own definitions, then the files it imports or spreads,
// depth first, each once; every definition of a file shares the file's document.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/gql/gqlgen_scratch.h"

namespace {

namespace fs = std::filesystem;

// The definitions of the document constant `name` in the generated source, in order.
std::string definitionsOf(const std::string& source, const std::string& name) {
  const size_t start = source.find("const char* const " + name + " = R\"gql(");
  if (start == std::string::npos) return "<none>";
  const size_t end = source.find(")gql\"", start);
  std::istringstream text(source.substr(start, end - start));
  std::string out;
  for (std::string line; std::getline(text, line);) {
    for (const char* kw : {"fragment ", "query "}) {
      const size_t at = line.find(kw);
      if (at == std::string::npos || (at != 0 && line.compare(0, 18, "const char* const ") != 0)) continue;
      std::istringstream words(line.substr(at + std::string(kw).size()));
      std::string word;
      words >> word;
      out += (out.empty() ? "" : " ") + word;
    }
  }
  return out;
}

using StoredDocuments = vorlane::gql::GqlgenScratch;

TEST_F(StoredDocuments, FollowFilesAndImports) {
  put("schema.graphql", "type Query { t: T }\ntype T { a: Int b: U c: U }\ntype U { x: Int y: Int }\n");
  // b is spread before c, but the file imports c's file first.
  put("docs/one/q.graphql", "#import \"./sub/c.graphql\"\n# a comment\nquery Q { t { ...TB } }\n");
  put("docs/one/sub/c.graphql", "fragment UC on U { y }\n");
  put("docs/two/b.graphql",
      "fragment TB on T { a b { ...UX } c { ...UC } }\nfragment UX on U { x }\nfragment Unused on U { x }\n");
  put("docs/two/x.graphql", "fragment UY on U { y }\n");
  ASSERT_EQ(generate(), 0) << errors();
  const std::string one = out("gql/one.cpp"), two = out("gql/two.cpp");
  EXPECT_EQ(definitionsOf(one, "kDocumentQ"), "Q UC TB UX Unused");
  // One constant per file, shared by all of its fragments.
  EXPECT_EQ(definitionsOf(two, "kDocumentTB"), "TB UX Unused UC");
  EXPECT_EQ(definitionsOf(two, "kDocumentUX"), "<none>");
  EXPECT_NE(two.find("kDocumentTB, \"\""), std::string::npos);

  put("docs/one/q.graphql", "#import \"./missing.graphql\"\nquery Q { t { a } }\n");
  EXPECT_NE(generate(), 0);
  EXPECT_NE(errors().find("imports unknown file"), std::string::npos) << errors();
}

}  // namespace
