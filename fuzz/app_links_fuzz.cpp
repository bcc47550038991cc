// Reading links handed to the program: a message of the instance channel (one line from another
// start of this user) or a command line's "--open-url" value, then the checkout link the
// deep-link holder reads. Whatever the bytes, a link that is taken is absolute, has a host and is
// no local file, and sent again as a later start sends it (when it fits a message) it reads back
// as the same link; a checkout link gives a result that prints.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include "app/platform/command_line_links.h"
#include "app/state/app_links/checkout_result.h"
#include "host/instance_client.h"

namespace {

[[noreturn]] void linkFuzzFault(const std::string& what, const QUrl& url) {
  std::fprintf(stderr, "link: %s: %s\n", what.c_str(), url.toEncoded().constData());
  std::abort();
}

// The line a message holds, as the instance reads it: the text before the first line feed within
// its limit; none for a message past the limit or one that never ended.
bool linkFuzzMessageLine(const QByteArray& bytes, QString* line) {
  const QByteArray pending = bytes.left(vorlane::host::kInstanceMessageMaxBytes + 1);
  const qsizetype end = pending.indexOf('\n');
  if (end < 0) return false;
  *line = QString::fromUtf8(pending.left(end));
  return true;
}

std::vector<QUrl> linkFuzzTaken(const QString& text) {
  const vorlane::CommandLineLinks read = vorlane::linksFromArguments({QStringLiteral("--open-url"), text});
  for (const std::string& e : read.errors) {
    if (e.empty()) std::abort();
  }
  if (read.links.size() + read.errors.size() != 1) std::abort();
  return read.links;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString line;
  if (!linkFuzzMessageLine(bytes, &line) || line.isEmpty()) return 0;
  for (const QUrl& url : linkFuzzTaken(line)) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || url.isLocalFile()) linkFuzzFault("taken", url);
    std::optional<QUrl> sent;
    if (vorlane::host::fitsInstanceMessage(url)) {
      QString again;
      if (!linkFuzzMessageLine(url.toEncoded() + '\n', &again)) linkFuzzFault("sent without its end", url);
      const std::vector<QUrl> back = linkFuzzTaken(again);
      // Delimiters may come back escaped otherwise (a "#" in the fragment), never meaning otherwise.
      if (back.size() != 1 || back.front().toEncoded() != url.toEncoded())
        linkFuzzFault("sent again, read otherwise", url);
      sent = back.front();
    }
    if (vorlane::isCheckoutLink(url)) {
      const vorlane::CheckoutResult result = vorlane::CheckoutResult::fromLink(url, vorlane::Instant(), 1);
      if (result.toString().empty()) linkFuzzFault("no text form", url);
      if (sent) {
        if (!vorlane::isCheckoutLink(*sent)) linkFuzzFault("sent again, no checkout link", url);
        const vorlane::CheckoutResult there = vorlane::CheckoutResult::fromLink(*sent, vorlane::Instant(), 1);
        if (there.success != result.success || there.offerUid != result.offerUid)
          linkFuzzFault("sent again, another checkout result", url);
      }
    } else if (sent && vorlane::isCheckoutLink(*sent)) {
      linkFuzzFault("sent again, a checkout link", url);
    }
  }
  return 0;
}
