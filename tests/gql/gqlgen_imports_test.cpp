// `#import` lines put whole files ahead of the files met by use in stored documents.

#include <filesystem>
#include <fstream>

#include "tests/gql/gqlgen_scratch.h"

namespace vorlane::gql {
namespace {

namespace fs = std::filesystem;

class GqlgenImports : public GqlgenScratch {
 protected:
  // The put calls also create docs/one/fragments and docs/two. The tests rely on that, because
  // they open further files there with a bare ofstream, which makes no folders.
  void SetUp() override {
    put("schema.graphql", "type Query { job: Job }\ntype Job { a: A b: B }\ntype A { x: Int }\ntype B { y: Int }\n");
    put("docs/one/fragments/a.graphql", "fragment APart on A { x }\n");
    put("docs/two/b.graphql", "fragment BPart on B { y }\n");
  }
};

TEST_F(GqlgenImports, ImportedFilesComeFirstThenFilesByUse) {
  // By use alone APart would come first; the import puts BPart's file ahead of it.
  std::ofstream(dir_ / "docs" / "one" / "fragments" / "job.graphql")
      << "#import \"../../two/b.graphql\"\nfragment JobPart on Job { a { ...APart } b { ...BPart } }\n";
  // This import is written with a space after the hash and the one above without, so both
  // spellings are covered. Each path is taken from the importing file's own folder:
  // ../../two/b.graphql from docs/one/fragments is docs/two/b.graphql.
  std::ofstream(dir_ / "docs" / "one" / "q.graphql")
      << "# import \"fragments/job.graphql\"\nquery Q { job { ...JobPart } }\n";
  ASSERT_EQ(generate(), 0) << errors();
  const std::string src = slurp(dir_ / "out" / "gql" / "one.cpp");
  // JobPart leads, then the imported BPart, then APart, which no import names and which is found
  // only through its spread.
  const std::string block =
      "fragment JobPart on Job {\n  a {\n    ...APart\n  }\n  b {\n    ...BPart\n  }\n}\n\n"
      "fragment BPart on B {\n  y\n}\n\nfragment APart on A {\n  x\n}";
  EXPECT_NE(src.find("kDocumentJobPart = R\"gql(" + block + ")gql\""), std::string::npos) << src;
  EXPECT_NE(src.find("kDocumentQ = R\"gql(query Q {\n  job {\n    ...JobPart\n  }\n}\n\n" + block + ")gql\""),
            std::string::npos)
      << src;
}

TEST_F(GqlgenImports, UnknownImportFailsTheRun) {
  std::ofstream(dir_ / "docs" / "one" / "fragments" / "job.graphql")
      << "#import \"missing.graphql\"\nfragment JobPart on Job { a { ...APart } }\n";
  // The run has to come before errors(), which reads the err.txt it leaves.
  EXPECT_NE(generate(), 0);
  EXPECT_NE(errors().find("imports unknown file"), std::string::npos) << errors();
}

}  // namespace
}  // namespace vorlane::gql
