#pragma once

// The command lines of the two delta programs (hdiffz.h, hpatchz.h) and their error lines.

#include <string>
#include <vector>

namespace vorlane::hdiff {

// A command line split the way both programs read it: arguments starting with '-' are options,
// all others (the empty text included) are paths, in order; argv[0] is the program name.
struct ToolArgs {
  std::vector<std::string> options;
  std::vector<std::string> paths;
  static ToolArgs parse(int argc, const char* const* argv);
};

// Prints an error line the way the programs report failures.
void reportError(const char* program, const std::string& message);

}  // namespace vorlane::hdiff
