#include "host/handover.h"

#include <cstdio>

namespace vorlane::host {

void reportLinkErrors(const CommandLineLinks& given) {
  for (const auto& error : given.errors) std::fprintf(stderr, "vorlane-hub: %s\n", error.c_str());
}

int handLinksOver(const QString& folder, const std::vector<QUrl>& links) {
  QString why;
  if (!sendToInstance(folder, links, 5000, &why)) {
    std::fprintf(stderr, "vorlane-hub: %s\n", qPrintable(why));
    return 1;
  }
  if (links.empty()) {
    std::fprintf(stderr, "vorlane-hub: already running: the running instance raised its window\n");
  } else {
    std::fprintf(stderr, "vorlane-hub: already running: the running instance took %zu link%s and raised its window\n",
                 links.size(), links.size() == 1 ? "" : "s");
  }
  return 0;
}

}  // namespace vorlane::host
