#pragma once

// What a start that finds the instance running does, before or after it loaded the application:
// names the links it refused and hands the others over.

#include <QUrl>

#include <vector>

#include "app/platform/command_line_links.h"
#include "host/instance_client.h"

namespace vorlane::host {

// Each refused `--open-url` on stderr.
void reportLinkErrors(const CommandLineLinks& given);

// Sends the links (or a raise request) to the instance running in `folder`: 0, saying so on
// stderr, so that a start opening no window of its own is not taken for a failed one; 1 when it
// does not answer. A link too long for a message is refused, on stderr.
int handLinksOver(const QString& folder, const std::vector<QUrl>& links);

}  // namespace vorlane::host
