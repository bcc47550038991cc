/*
 * Sorts command-line arguments into options and paths, and prints failures to standard error after
 * the program's name.
 */
#include "app/hdiff/tool_args.h"

#include <cstdio>

namespace vorlane::hdiff {

ToolArgs ToolArgs::parse(int argc, const char* const* argv) {
  ToolArgs args;
  for (int i = 1; i < argc && argv; ++i) {
    // A null entry becomes the empty text and so counts as a path.
    const std::string a = argv[i] ? argv[i] : "";
    if (!a.empty() && a[0] == '-') args.options.push_back(a);
    else args.paths.push_back(a);
  }
  return args;
}

void reportError(const char* program, const std::string& message) {
  std::fprintf(stderr, "%s: %s ERROR!\n", program, message.c_str());
}

}  // namespace vorlane::hdiff
