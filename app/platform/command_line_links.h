#pragma once

// Links handed to the program on its command line ("--open-url <link>", repeatable), the way a
// desktop hands a link of the application's own scheme to the program it starts.

#include <QStringList>
#include <QUrl>

#include <string>
#include <vector>

namespace vorlane {

struct CommandLineLinks {
  std::vector<QUrl> links;          // in the order given
  std::vector<std::string> errors;  // one line for each option that gave no usable link
};

// Other arguments are left alone. A link must be absolute and not a local file.
CommandLineLinks linksFromArguments(const QStringList& arguments);

}  // namespace vorlane
