// Stored documents are made of whole fragment files: a fragment's file, then the files it imports.

#include <string>

#include "tests/gql/gqlgen_scratch.h"

namespace vorlane::gql {
namespace {

using GqlgenDocuments = GqlgenScratch;

TEST_F(GqlgenDocuments, CarryWholeFragmentFilesInOrderOfUse) {
  put("schema.graphql", "type Query { a: Thing }\ntype Thing { b: Int c: Int d: Inner }\ntype Inner { e: Int }\n");
  // Two fragments in one file; the query spreads only the second, which imports a third file.
  put("docs/area/fragments/pair.graphql",
      "fragment First on Thing { b }\nfragment Second on Thing { c d { ...InnerBits } }\n");
  put("docs/area/fragments/inner.graphql", "fragment InnerBits on Inner { e }\n");
  put("docs/area/q.graphql", "query Q { a { ...Second } }\n");
  ASSERT_EQ(generate(), 0) << errors();
  const std::string src = out("gql/area.cpp");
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
}

}  // namespace
}  // namespace vorlane::gql
