#include "host/handover.h"

#include <cstdio>

namespace vorlane::host {

void reportLinkErrors(const CommandLineLinks& given) {
  for (const auto& error : given.errors) std::fprintf(stderr, "vorlane-hub: %s\n", error.c_str());
}

int handLinksOver(const QString& folder, const std::vector<QUrl>& given) {
  // The instance would drop a message over its bound: such a link is refused here, as one that is
  // not a link is, and what is left goes over (only a raise request when nothing is).
  std::vector<QUrl> links;
  for (const QUrl& link : given) {
    if (fitsInstanceMessage(link)) {
      links.push_back(link);
    } else {
      std::fprintf(stderr, "vorlane-hub: --open-url: link refused, too long to hand over (over %lld bytes): %s\n",
                   static_cast<long long>(kInstanceMessageMaxBytes), link.toEncoded().left(80).constData());
    }
  }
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
