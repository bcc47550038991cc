#pragma once

// A scratch folder for runs of gqlgen: a schema, documents under docs/, the output under out/ and
// gqlgen's errors in err.txt, named after the test suite. Removed after each test.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vorlane::gql {

class GqlgenScratch : public ::testing::Test {
 protected:
  GqlgenScratch()
      : dir_(std::filesystem::temp_directory_path() /
             (std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "-" +
              std::to_string(::getpid()))) {}
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes a file of the scratch folder, with the folders it needs.
  void put(const std::filesystem::path& relative, const std::string& text) {
    std::filesystem::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative) << text;
  }
  // Runs gqlgen over schema.graphql and docs/ into out/; 0 on success.
  int generate(const std::string& extra = "") const {
    const std::string cmd = VORLANE_BINARY_DIR "/tools/gqlgen/gqlgen --schema " + (dir_ / "schema.graphql").string() +
                            " --docs " + (dir_ / "docs").string() + " --out " + (dir_ / "out").string() + " " + extra +
                            " 2>" + (dir_ / "err.txt").string();
    return std::system(cmd.c_str());
  }
  std::string errors() const { return slurp(dir_ / "err.txt"); }
  std::string out(const std::string& path) const { return slurp(dir_ / "out" / path); }
  static std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path dir_;
};

}  // namespace vorlane::gql
