/*
 * Collects the links given with --open-url, and records an error line for each unusable one.
 */
#include "app/platform/command_line_links.h"

namespace vorlane {

namespace {
const QString kOption = QStringLiteral("--open-url");
}  // namespace

CommandLineLinks linksFromArguments(const QStringList& arguments) {
  CommandLineLinks out;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    if (arguments[i] != kOption) continue;
    if (i + 1 >= arguments.size()) {
      out.errors.push_back("--open-url needs a link");
      break;
    }
    // The next argument is consumed whatever it holds: in "--open-url --open-url x" the second
    // word is refused as a link and x is ignored.
    const QString text = arguments[++i];
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || url.isLocalFile()) {
      out.errors.push_back("--open-url: not a link: " + text.toStdString());
      continue;
    }
    out.links.push_back(url);
  }
  return out;
}

}  // namespace vorlane
