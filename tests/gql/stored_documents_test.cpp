// gqlgen's stored documents: a file's own definitions, then the files it imports or spreads,
// depth first, each once; every definition of a file shares the file's document.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& cmd, int& status) {
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  status = pclose(p);
  return out;
}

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

TEST(StoredDocuments, FollowFilesAndImports) {
  const fs::path dir = fs::temp_directory_path() / ("gqlgen-docs-" + std::to_string(::getpid()));
  fs::create_directories(dir / "docs" / "one" / "sub");
  fs::create_directories(dir / "docs" / "two");
  std::ofstream(dir / "schema.graphql") << "type Query { t: T }\ntype T { a: Int b: U c: U }\ntype U { x: Int y: Int }\n";
  // b is spread before c, but the file imports c's file first.
  std::ofstream(dir / "docs" / "one" / "q.graphql")
      << "#import \"./sub/c.graphql\"\n# a comment\nquery Q { t { ...TB } }\n";
  std::ofstream(dir / "docs" / "one" / "sub" / "c.graphql") << "fragment UC on U { y }\n";
  std::ofstream(dir / "docs" / "two" / "b.graphql")
      << "fragment TB on T { a b { ...UX } c { ...UC } }\nfragment UX on U { x }\nfragment Unused on U { x }\n";
  std::ofstream(dir / "docs" / "two" / "x.graphql") << "fragment UY on U { y }\n";
  const std::string gen = VORLANE_BINARY_DIR "/tools/gqlgen/gqlgen --schema " + (dir / "schema.graphql").string() +
                          " --docs " + (dir / "docs").string() + " --out " + (dir / "out").string();
  int status = 0;
  std::string out = run(gen, status);
  ASSERT_EQ(status, 0) << out;
  auto read = [&](const char* area) {
    std::ifstream in(dir / "out" / "gql" / (std::string(area) + ".cpp"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string one = read("one"), two = read("two");
  EXPECT_EQ(definitionsOf(one, "kDocumentQ"), "Q UC TB UX Unused");
  // One constant per file, shared by all of its fragments.
  EXPECT_EQ(definitionsOf(two, "kDocumentTB"), "TB UX Unused UC");
  EXPECT_EQ(definitionsOf(two, "kDocumentUX"), "<none>");
  EXPECT_NE(two.find("kDocumentTB, \"\""), std::string::npos);

  std::ofstream(dir / "docs" / "one" / "q.graphql") << "#import \"./missing.graphql\"\nquery Q { t { a } }\n";
  out = run(gen, status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("imports unknown file"), std::string::npos) << out;
  fs::remove_all(dir);
}

}  // namespace
