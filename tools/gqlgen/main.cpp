// gqlgen: generates the API record kinds from the GraphQL schema and the documents.
//
//   gqlgen --schema gql/schema.graphql --docs gql --out <dir> [--records <file>]
//   gqlgen --schema gql/schema.graphql --docs gql --list
//
// Schema types may also live in the areas, as *.graphqls files beside their documents.
//
// A test fixture is generated beside the records with further --schema files, --docs on the
// fixture's folder, --skip-schema-area (the schema kinds exist already), --self-register
// (its areas join the registry without a registry table) and --include-prefix.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#include "lib/graphql/parser.h"
#include "tools/gqlgen/analyzer.h"
#include "tools/gqlgen/emitter.h"

namespace fs = std::filesystem;
using namespace vorlane;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw gqlgen::GenError("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes only when the content changed, so that unchanged areas are not rebuilt.
void writeIfChanged(const fs::path& p, const std::string& content) {
  if (fs::exists(p) && readFile(p) == content) return;
  fs::create_directories(p.parent_path());
  fs::path tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary);
    out << content;
    if (!out) throw gqlgen::GenError("cannot write " + tmp.string());
  }
  fs::rename(tmp, p);
}

graphql::Document parseFile(const fs::path& p) {
  try {
    return graphql::parse(readFile(p));
  } catch (const graphql::ParseError& e) {
    throw gqlgen::GenError(p.string() + ": " + e.what());
  }
}

// The files named by `#import "relative/path.graphql"` lines, as canonical paths.
std::vector<std::string> importsOf(const fs::path& p) {
  static const std::regex line(R"re(^\s*#\s*import\s+"([^"]+)")re");
  std::vector<std::string> out;
  std::istringstream in(readFile(p));
  std::smatch m;
  for (std::string l; std::getline(in, l);)
    if (std::regex_search(l, m, line)) out.push_back(fs::weakly_canonical(p.parent_path() / m[1].str()).string());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> schemaPaths;
  std::string docsDir, outDir, recordsPath;
  gqlgen::EmitOptions options;
  bool list = false, skipSchemaArea = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "gqlgen: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--schema") schemaPaths.push_back(value());
    else if (a == "--skip-schema-area") skipSchemaArea = true;
    else if (a == "--self-register") options.selfRegister = true;
    else if (a == "--include-prefix") options.includePrefix = value();
    else if (a == "--docs") docsDir = value();
    else if (a == "--out") outDir = value();
    else if (a == "--records") recordsPath = value();
    else if (a == "--list") list = true;
    else {
      std::cerr << "gqlgen: unknown argument " << a << "\n";
      return 2;
    }
  }
  if (schemaPaths.empty() || docsDir.empty() || (outDir.empty() && !list)) {
    std::cerr << "usage: gqlgen --schema FILE --docs DIR (--out DIR [--records FILE] | --list)\n";
    return 2;
  }
  try {
    graphql::Document schema;
    for (const auto& p : schemaPaths) {
      auto part = parseFile(p);
      schema.definitions.insert(schema.definitions.end(), part.definitions.begin(), part.definitions.end());
    }
    std::vector<gqlgen::SourceFile> docs;
    std::vector<fs::path> files, schemaParts;
    for (const auto& area : fs::directory_iterator(docsDir)) {
      if (!area.is_directory()) continue;
      for (const auto& f : fs::recursive_directory_iterator(area.path())) {
        if (!f.is_regular_file()) continue;
        if (f.path().extension() == ".graphql") files.push_back(f.path());
        // Each area may keep the schema types its documents select beside them.
        if (f.path().extension() == ".graphqls") schemaParts.push_back(f.path());
      }
    }
    std::sort(files.begin(), files.end());
    std::sort(schemaParts.begin(), schemaParts.end());
    for (const auto& p : schemaParts) {
      auto part = parseFile(p);
      schema.definitions.insert(schema.definitions.end(), part.definitions.begin(), part.definitions.end());
    }
    for (const auto& f : files) {
      std::string area = fs::relative(f, docsDir).begin()->string();
      docs.push_back(gqlgen::SourceFile{area, fs::weakly_canonical(f).string(), parseFile(f), importsOf(f)});
    }
    auto areas = gqlgen::analyze(schema, docs);
    if (list) {
      std::cout << gqlgen::listing(areas);
      return 0;
    }
    if (skipSchemaArea) areas.erase(areas.begin());
    const fs::path out = fs::path(outDir) / options.includePrefix;
    for (const auto& a : areas) {
      std::string id = gqlgen::areaIdentifier(a.name);
      writeIfChanged(out / (id + ".h"), gqlgen::emitHeader(a, areas, options));
      writeIfChanged(out / (id + ".cpp"), gqlgen::emitSource(a, areas, options));
    }
    if (!options.selfRegister) writeIfChanged(out / "registry.cpp", gqlgen::emitRegistry(areas));
    if (!recordsPath.empty()) writeIfChanged(recordsPath, gqlgen::listing(areas));
  } catch (const std::exception& e) {
    std::cerr << "gqlgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
